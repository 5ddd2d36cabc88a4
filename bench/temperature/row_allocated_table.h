#pragma once
// A table of plan rows by steps whose rows are allocated when a cell of the
// row is first written. The temperature test's tables have room for 30 rows
// of 10001 steps, hundreds of megabytes when filled up front, while a run
// fills a few rows; reading a row never written gives the default value.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qm::bench {

template <class T>
class RowAllocatedTable {
public:
    // `what` names a cell in the message of an access outside the table;
    // a cell never written reads as `unwritten`.
    RowAllocatedTable(int rows, int steps, const char* what, T unwritten = T{})
        : rows_(rows < 0 ? 0 : rows), steps_(steps < 0 ? 0 : steps), what_(what), unwritten_(std::move(unwritten)),
          cells_(static_cast<std::size_t>(rows_))
    {
    }

    int rows() const { return rows_; }
    int steps() const { return steps_; }
    bool fits(int row, int step) const { return row >= 0 && row < rows_ && step >= 0 && step < steps_; }

    // Both throw std::out_of_range outside the table. The first allocates the
    // cell's row when it has none yet; references stay valid for the
    // table's life.
    T& at(int row, int step)
    {
        check(row, step);
        auto& cells = cells_[static_cast<std::size_t>(row)];
        if (!cells) {
            cells = std::make_unique<T[]>(static_cast<std::size_t>(steps_));
            std::fill_n(cells.get(), steps_, unwritten_);
        }
        return cells[static_cast<std::size_t>(step)];
    }
    const T& at(int row, int step) const
    {
        check(row, step);
        const auto& cells = cells_[static_cast<std::size_t>(row)];
        return cells ? cells[static_cast<std::size_t>(step)] : unwritten_;
    }

    // Every cell reads as never written again; the rows are freed.
    void clear()
    {
        for (auto& row : cells_)
            row.reset();
    }

    // Rows that hold cells (for tests and memory checks).
    int allocatedRows() const
    {
        int n = 0;
        for (const auto& row : cells_)
            n += row != nullptr;
        return n;
    }

private:
    void check(int row, int step) const
    {
        if (!fits(row, step))
            throw std::out_of_range(std::string(what_) + " outside the table: row " + std::to_string(row) +
                                    ", step " + std::to_string(step));
    }

    int rows_;
    int steps_;
    const char* what_;
    T unwritten_;
    std::vector<std::unique_ptr<T[]>> cells_;
};

} // namespace qm::bench
