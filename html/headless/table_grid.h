// Where a table's cells stand once their row and column spans are laid out, so that the
// row and column commands act on what the user sees rather than on the n-th cell of a row.

#pragma once

#include "html/headless/tree.h"

#include <string_view>
#include <vector>

namespace html::headless {

bool is_cell(const node* n);
// THEAD, TBODY or TFOOT: a group of a table's rows.
bool is_row_group(const node* n);
// A table's rows, of every section, in order; the cells of one row.
std::vector<node*> rows_of(node* table);
std::vector<node*> cells_of(node* row);
// A cell's "colspan" or "rowspan" as layout counts it: missing, unreadable or below 1 is 1,
// and very large values are capped as browsers cap them.
int span_of(const node* cell, std::string_view name);

class table_grid {
public:
    struct placed {
        node* cell;
        std::size_t row, column; // the first slot it takes
        std::size_t rows, columns;
    };

    explicit table_grid(node* table);

    const std::vector<node*>& rows() const { return rows_; }
    // The cell covering a slot; null where a row ends short of the column.
    const placed* at(std::size_t row, std::size_t column) const;
    const placed* of(const node* cell) const;
    // The widest row's slots.
    std::size_t width() const { return width_; }
    // The child index in a row before which a new cell that starts at the column goes.
    std::size_t insertion_index(std::size_t row, std::size_t column) const;

private:
    struct run {
        std::size_t first, end; // columns [first, end)
        std::size_t cell;       // index in cells_
    };
    static const run* covering(const std::vector<run>& runs, std::size_t column);

    std::vector<node*> rows_;
    std::vector<placed> cells_; // in document order
    std::vector<std::vector<run>> runs_; // per row, sorted by column
    std::size_t width_ = 0;
};

}
