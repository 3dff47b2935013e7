/*
 * Shows the detected RFPs as rows of text and turns clicks, double clicks, the space bar and the
 * buttons into signals. Rows and Apply marks come in through set_rows() and set_marks(); a click
 * on a mark changes nothing by itself, but emits toggle_requested() and waits for new marks. An
 * event filter on the tree and its viewport catches those clicks and keys before the tree does,
 * and refits the columns on every resize. Column positions are shared by the column table, the
 * incoming rows and the double-click field list, so they must change together.
 */
#include "app/analysis/gui/rfp_list_panel.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/common/gui/brand_style.h"
#include "app/common/gui/flow_layout.h"
#include "app/common/gui/wrapped_label.h"

namespace ovn::analysis::gui {
namespace {

// The width is the preferred one in pixels. A fixed column can neither be dragged by the operator
// nor shrunk by rfp_column_widths().
struct Column {
    const char* heading;
    int width;
    bool fixed;
    Qt::Alignment align;
};
// The widths add up to 728 pixels, 233 of them in the fixed columns and 495 in the three that can
// give way.
const Column COLUMNS[] = {
    {"Apply", 58, true, Qt::AlignHCenter},   {"District", 95, true, Qt::AlignLeft},
    {"LSK Name", 175, false, Qt::AlignLeft}, {"RFP Ref. No.", 170, false, Qt::AlignLeft},
    {"Date", 80, true, Qt::AlignHCenter},    {"EMD/Fees Receipt", 150, false, Qt::AlignLeft},
};
constexpr int NARROWEST_COLUMN = 60;
const QString TICKED_MARK = QStringLiteral("\u2611");

// The Apply column shows its mark as text; the item's check state only tells
// assistive technology whether the row is ticked. Ticking is the review
// workflow's decision, never the view's own.
class ApplyMarkDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Without this the style would draw a check box of its own beside the text mark, since the
    // item carries a check state.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
    }
    // The base class would flip the check state on a click or the space bar, leaving it out of
    // step with the mark.
    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&,
                     const QModelIndex&) override {
        return false;
    }
};

// Sets text and check state together so they cannot disagree; any mark other than the exact ticked
// character counts as unticked.
void show_mark(QTreeWidgetItem* item, const QString& mark) {
    item->setText(0, mark);
    item->setCheckState(0, mark == TICKED_MARK ? Qt::Checked : Qt::Unchecked);
}

// The RFP list: headings only until the review workflow fills it.
QTreeWidget* make_rfp_tree(QWidget* parent) {
    auto* tree = new QTreeWidget(parent);
    tree->setAccessibleName(QStringLiteral("Detected tender RFPs"));
    const auto& columns = COLUMNS;
    tree->setColumnCount(6);
    QStringList headings;
    for (const auto& c : columns)
        headings << QString::fromLatin1(c.heading);
    tree->setHeaderLabels(headings);
    tree->setRootIsDecorated(false);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // A scroll bar that is always there keeps the viewport's width the same whether or not the
    // rows overflow, so the columns do not shift as the list fills.
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tree->setUniformRowHeights(true);
    QHeaderView* header = tree->header();
    // A stretched last section would override the width worked out for the receipt column.
    header->setStretchLastSection(false);
    for (int i = 0; i < 6; ++i) {
        header->setSectionResizeMode(
            i, columns[i].fixed ? QHeaderView::Fixed : QHeaderView::Interactive);
        tree->setColumnWidth(i, columns[i].width);
        tree->headerItem()->setTextAlignment(i, columns[i].align | Qt::AlignVCenter);
    }
    // Seven rows high, headings included above them.
    const int row_h = tree->fontMetrics().height() + 6;
    tree->setFixedHeight(header->sizeHint().height() + 7 * row_h + 2 * tree->frameWidth());
    // A view does not own its delegate, so the tree is made its parent to have it deleted with the
    // tree.
    tree->setItemDelegateForColumn(0, new ApplyMarkDelegate(tree));
    return tree;
}

}  // namespace

// For 600 pixels and no heading widths, the fixed columns leave 367, and the others become
// 175*367/495 = 129, 126 and 111. Division rounds down, so the total is 599 and never too wide
// from rounding.
std::vector<int> rfp_column_widths(int available, const std::vector<int>& narrowest) {
    std::vector<int> widths;
    int total = 0;
    int flexible = 0;
    for (const Column& c : COLUMNS) {
        widths.push_back(c.width);
        total += c.width;
        flexible += c.fixed ? 0 : c.width;
    }
    if (total <= available)
        return widths;
    // The 60-pixel floor also holds when the given entry is smaller.
    auto least = [&narrowest](std::size_t i) {
        return std::max(NARROWEST_COLUMN, i < narrowest.size() ? narrowest[i] : 0);
    };
    // Becomes 0 when the fixed columns alone are too wide; the others then start at their
    // narrowest.
    const int room = std::max(0, available - (total - flexible));
    int used = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        if (!COLUMNS[i].fixed)
            widths[i] = std::max(least(i), widths[i] * room / flexible);
        used += widths[i];
    }
    // A column held at its narrowest takes from the widest of the others.
    for (int excess = used - available; excess > 0;) {
        // The size of the list stands for "none found". Columns are compared by what they can
        // still give, not by their width. With 500 pixels and a receipt heading of 120, the first
        // pass gives 94, 91 and 120, which is 38 too many; LSK gives 34 and the reference 4,
        // ending at 60, 87 and 120.
        std::size_t widest = widths.size();
        for (std::size_t i = 0; i < widths.size(); ++i) {
            if (!COLUMNS[i].fixed && widths[i] > least(i) &&
                (widest == widths.size() || widths[i] - least(i) > widths[widest] - least(widest)))
                widest = i;
        }
        // Every flexible column is at its narrowest, so the result stays wider than the space
        // available.
        if (widest == widths.size())
            break;
        // Each pass either clears the excess or brings one more column to its narrowest, so the
        // loop ends.
        const int take = std::min(excess, widths[widest] - least(widest));
        widths[widest] -= take;
        excess -= take;
    }
    return widths;
}

// Measures the headings in the header's own font, with 16 pixels added for margins. It runs on
// each viewport resize, so a width dragged by hand lasts only until the next one.
void RfpListPanel::fit_columns() {
    std::vector<int> headings;
    const QFontMetrics fm(tree_->header()->font());
    for (int i = 0; i < tree_->columnCount(); ++i)
        headings.push_back(fm.horizontalAdvance(tree_->headerItem()->text(i)) + 16);
    const std::vector<int> widths = rfp_column_widths(tree_->viewport()->width(), headings);
    for (int i = 0; i < static_cast<int>(widths.size()); ++i)
        tree_->setColumnWidth(i, widths[static_cast<std::size_t>(i)]);
}

RfpListPanel::RfpListPanel(QWidget* parent) : QWidget(parent) {
    using ovn::gui::ui_font;
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);

    auto* heading = new QLabel(
        QStringLiteral(
            "Detected Tender RFPs - tick the LSK(s) to APPLY (maximum 3 in one district)"),
        this);
    heading->setFont(ui_font(11, true));
    heading->setWordWrap(true);  // a narrow pane takes it on two lines
    v->addWidget(heading);
    tree_ = make_rfp_tree(this);
    v->addWidget(tree_);
    // Mouse and resize events arrive at the viewport but key presses at the tree, so both are
    // watched. This must follow the assignment of tree_, which the filter reads.
    tree_->viewport()->installEventFilter(this);
    tree_->installEventFilter(this);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
        // The row is selected before the signal goes out, so current_row() already names it when a
        // receiver asks.
        tree_->setCurrentItem(item);
        item->setSelected(true);
        // The columns the correction dialog can focus; the others only select.
        static const char* const fields[] = {nullptr, "district", "lsk", "ref_no", "rfp_date"};
        if (column >= 1 && column <= 4)
            emit edit_field_requested(tree_->indexOfTopLevelItem(item),
                                      QString::fromLatin1(fields[column]));
    });

    // The actions wrap onto a second line in a narrow pane.
    auto* actions = new ovn::gui::FlowLayout;
    auto* edit = new QPushButton(QStringLiteral("&Edit Selected RFP Details"), this);
    edit->setObjectName(QStringLiteral("edit_rfp_details"));
    auto* attach =
        ovn::gui::make_highlight_button(this, QStringLiteral("&Upload EMD/Tender Fees Receipt"));
    attach->setObjectName(QStringLiteral("attach_receipt"));
    auto* remove = new QPushButton(QStringLiteral("Remove Receipt"), this);
    remove->setObjectName(QStringLiteral("remove_receipt"));
    actions->addWidget(edit);
    actions->addWidget(attach);
    actions->addWidget(remove);
    // These three signals carry no row; current_row() tells which one is in hand.
    connect(edit, &QPushButton::clicked, this, &RfpListPanel::edit_details_requested);
    connect(attach, &QPushButton::clicked, this, &RfpListPanel::attach_receipt_requested);
    connect(remove, &QPushButton::clicked, this, &RfpListPanel::remove_receipt_requested);
    auto* edit_hint = new QLabel(QStringLiteral("EDIT THE DETAILS IF REQUIRED"), this);
    edit_hint->setFont(ui_font(10, true));
    actions->addWidget(edit_hint);
    v->addLayout(actions);

    auto* help = new ovn::gui::WrappedLabel(
        QStringLiteral("Click the Apply box to tick/untick. Double-click any cell - District, LSK "
                       "Name, RFP Ref. No. or Date - to correct it. If 10 LSKs are detected, "
                       "choose only your preferred 1, 2 or 3. Select a row and click \"Upload "
                       "EMD/Tender Fees Receipt\" (PDF or photo) to attach its own payment proof "
                       "- it is placed as the very first page(s) of that LSK's final Technical "
                       "Bid PDF."),
        560, this);
    help->setFont(ui_font(8));
    v->addWidget(help);
}

void RfpListPanel::set_rows(const QList<QStringList>& rows, bool keep_current) {
    // Read before clear(), which deletes the items and the selection with them.
    const int current = keep_current ? current_row() : -1;
    tree_->clear();
    for (int i = 0; i < rows.size(); ++i) {
        auto* item = new QTreeWidgetItem(tree_, rows[i]);
        item->setData(0, Qt::UserRole, QStringLiteral("R%1").arg(i));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // value(0) gives an empty string for an empty row, which then shows as unticked.
        show_mark(item, rows[i].value(0));
        // A narrowed column still tells its whole value on hover.
        for (int c = 1; c < rows[i].size(); ++c)
            item->setToolTip(c, rows[i][c]);
        item->setTextAlignment(0, Qt::AlignHCenter | Qt::AlignVCenter);
        item->setTextAlignment(4, Qt::AlignHCenter | Qt::AlignVCenter);
    }
    // The row is found again by position alone, and the check on the count covers a list that has
    // become shorter.
    if (current >= 0 && current < tree_->topLevelItemCount()) {
        tree_->setCurrentItem(tree_->topLevelItem(current));
        tree_->topLevelItem(current)->setSelected(true);
    }
}

// Surplus marks are ignored, and rows beyond the last mark keep the one they have.
void RfpListPanel::set_marks(const QStringList& marks) {
    for (int i = 0; i < marks.size() && i < tree_->topLevelItemCount(); ++i)
        show_mark(tree_->topLevelItem(i), marks[i]);
}

int RfpListPanel::current_row() const {
    const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
    if (!selected.isEmpty())
        return tree_->indexOfTopLevelItem(selected.front());
    if (QTreeWidgetItem* focused = tree_->currentItem())
        return tree_->indexOfTopLevelItem(focused);
    return -1;
}

// Returning true keeps an event from the tree. A resize is passed on after the columns are fitted,
// so the tree still handles it.
bool RfpListPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tree_->viewport() && event->type() == QEvent::Resize)
        fit_columns();
    if (watched == tree_->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The position is relative to the viewport, which is what itemAt() and columnAt() expect.
        const QPoint at = mouse->position().toPoint();
        QTreeWidgetItem* item = tree_->itemAt(at);
        if (item != nullptr && tree_->columnAt(at.x()) == 0 && mouse->button() == Qt::LeftButton) {
            // The row number is captured rather than the item, because set_rows() may delete the
            // item before the timer fires. With the panel as context, the call is dropped if the
            // panel is gone by then.
            const int row = tree_->indexOfTopLevelItem(item);
            // After the click has been processed; the row is not selected.
            QTimer::singleShot(0, this, [this, row] { emit toggle_requested(row); });
            return true;
        }
    }
    if (watched == tree_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        // Without a current item the key goes on to the base class.
        if (QTreeWidgetItem* focused = tree_->currentItem()) {
            emit toggle_requested(tree_->indexOfTopLevelItem(focused));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace ovn::analysis::gui
