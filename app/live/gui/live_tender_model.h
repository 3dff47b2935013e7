#pragma once

// The rows of the live tender list as a Qt table model: the seven cell texts,
// the alignment of each column and the row colours. Rows are made in the
// core (live_row); this only shows them. GUI thread only.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QAbstractTableModel>

#include "app/live/live_list.h"

namespace ovn::live::gui {

class LiveTenderModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LiveTenderModel(QObject* parent = nullptr);

    // Shows the records of `index` at `visible` (positions, in the list's
    // order) as rows at `now`.
    void set_rows(std::shared_ptr<const LiveTenderIndex> index, std::vector<std::size_t> visible,
                  LocalTime now);
    // Works out the closing status and row colours again at `now`.
    void retime(LocalTime now);

    const LiveTenderRecord& record(int row) const;
    // Copies of the shown records, in order.
    std::vector<LiveTenderRecord> records() const;
    // The text of a cell as the list shows it.
    std::string cell(int row, int column) const;
    // The same without a copy where the text is held as it is shown;
    // otherwise made in `scratch`.
    std::string_view cell_view(int row, int column, std::string& scratch) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const LiveTenderIndex> index_;
    std::vector<std::size_t> visible_;
    std::vector<std::string> status_;
    std::vector<LiveRowTag> tag_;
};

}  // namespace ovn::live::gui
