/*
 * Presents chosen tender records to Qt views as table rows. set_rows takes a shared index and the
 * positions to show, then works out a status text and a colour tag for each row; data and the cell
 * methods read those back. retime repeats only the status and tag as time passes. visible_,
 * status_ and tag_ run in parallel, one entry per row, and a row number must go through visible_
 * to reach its record.
 */
#include "app/live/gui/live_tender_model.h"

#include <QBrush>
#include <QColor>

#include "app/common/gui/qt_convert.h"

namespace ovn::live::gui {
namespace {

QColor background(LiveRowTag tag) {
    switch (tag) {
        case LiveRowTag::Verify:
            return QColor(0xff, 0xf3, 0xb0);
        case LiveRowTag::Urgent:
            return QColor(0xff, 0xd6, 0xcc);
        case LiveRowTag::Expired:
            return QColor(0xe4, 0xe4, 0xe4);
        case LiveRowTag::None:
            break;
    }
    return {};
}

}  // namespace

LiveTenderModel::LiveTenderModel(QObject* parent) : QAbstractTableModel(parent) {}

void LiveTenderModel::set_rows(std::shared_ptr<const LiveTenderIndex> index,
                               std::vector<std::size_t> visible, LocalTime now) {
    // The reset brackets the whole change, so views do not read rows while the three vectors
    // differ in length.
    beginResetModel();
    index_ = std::move(index);
    visible_ = std::move(visible);
    status_.assign(visible_.size(), {});
    tag_.assign(visible_.size(), LiveRowTag::None);
    for (std::size_t i = 0; i < visible_.size(); ++i) {
        // The status comes first because the tag is worked out from it. Positions are used
        // unchecked, so they must be valid in `index`.
        status_[i] = live_closing_status(index_->closing(visible_[i]), now);
        tag_[i] = live_row_tag(index_->records()[visible_[i]], status_[i]);
    }
    endResetModel();
}

void LiveTenderModel::retime(LocalTime now) {
    // Without rows there is no valid cell to name in dataChanged.
    if (visible_.empty())
        return;
    for (std::size_t i = 0; i < visible_.size(); ++i) {
        status_[i] = live_closing_status(index_->closing(visible_[i]), now);
        tag_[i] = live_row_tag(index_->records()[visible_[i]], status_[i]);
    }
    // Only texts and colours depend on the time, so alignment is not listed. A range update,
    // unlike a reset, lets views keep their selection.
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                     {Qt::DisplayRole, Qt::BackgroundRole, Qt::ForegroundRole});
}

// `row` is not checked; it must be from 0 to rowCount() - 1.
const LiveTenderRecord& LiveTenderModel::record(int row) const {
    return index_->records()[visible_[static_cast<std::size_t>(row)]];
}

std::vector<LiveTenderRecord> LiveTenderModel::records() const {
    std::vector<LiveTenderRecord> out;
    out.reserve(visible_.size());
    for (std::size_t i : visible_)
        out.push_back(index_->records()[i]);
    return out;
}

std::string LiveTenderModel::cell(int row, int column) const {
    // The view may point into `scratch`, which ends with this function, so the text is copied out.
    std::string scratch;
    return std::string(cell_view(row, column, scratch));
}

std::string_view LiveTenderModel::cell_view(int row, int column, std::string& scratch) const {
    return live_cell_text(record(row), static_cast<std::size_t>(column),
                          status_[static_cast<std::size_t>(row)], scratch);
}

int LiveTenderModel::rowCount(const QModelIndex& parent) const {
    // Qt passes a valid parent to ask for the children of a cell, and a flat table has none.
    return parent.isValid() ? 0 : static_cast<int>(visible_.size());
}

int LiveTenderModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(LIVE_COLUMN_COUNT);
}

QVariant LiveTenderModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const LiveRowTag tag = tag_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return ovn::gui::to_qstring(cell(index.row(), index.column()));
        case Qt::TextAlignmentRole:
            // The last three columns (dates and status) are centred.
            return QVariant::fromValue(Qt::Alignment(
                index.column() >= 4 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter));
        case Qt::BackgroundRole:
            // An untagged row returns an empty value, which leaves the view's own background in
            // place.
            if (tag != LiveRowTag::None)
                return QBrush(background(tag));
            return {};
        case Qt::ForegroundRole:
            if (tag == LiveRowTag::Expired)
                return QBrush(QColor(0x77, 0x77, 0x77));
            return {};
        default:
            return {};
    }
}

QVariant LiveTenderModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    // The size is passed along because a string view need not end in a null character.
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(
            LIVE_COLUMN_HEADINGS[static_cast<std::size_t>(section)].data(),
            static_cast<qsizetype>(LIVE_COLUMN_HEADINGS[static_cast<std::size_t>(section)].size()));
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(
            Qt::Alignment(section >= 4 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

}  // namespace ovn::live::gui
