/*
 * Lays a table's cells out on a grid of row and column slots, as their spans place them. rows_of
 * gathers the rows, and the constructor then places each row's cells left to right, stepping past
 * slots that row spans from above still hold. Each row keeps a list of column runs sorted by first
 * column, one per cell covering it. at, of and insertion_index read only that stored layout.
 */
#include "html/headless/table_grid.h"

#include <algorithm>
#include <charconv>

namespace html::headless {

bool is_cell(const node* n) { return n && n->is_element() && (n->name == "TD" || n->name == "TH"); }

bool is_row_group(const node* n)
{
    return n && n->is_element() && (n->name == "THEAD" || n->name == "TBODY" || n->name == "TFOOT");
}

std::vector<node*> rows_of(node* table)
{
    std::vector<node*> rows;
    std::vector<std::pair<node*, std::size_t>> stack {{table, 0}};
    while (!stack.empty()) {
        // The child index moves on before any push, so a parent resumes at the next sibling when
        // its child is popped.
        auto& [n, i] = stack.back();
        if (i >= n->children.size()) {
            stack.pop_back();
            continue;
        }
        node* c = n->children[i++].get();
        // A nested table's rows belong to that table, so it is not entered.
        if (!c->is_element() || c->name == "TABLE")
            continue;
        // Rows are gathered but not entered; any other element, such as a row group, is searched
        // for rows.
        if (c->name == "TR")
            rows.push_back(c);
        else
            stack.emplace_back(c, 0);
    }
    return rows;
}

std::vector<node*> cells_of(node* row)
{
    std::vector<node*> out;
    for (auto& c : row->children)
        if (is_cell(c.get()))
            out.push_back(c.get());
    return out;
}

int span_of(const node* cell, std::string_view name)
{
    const attribute* a = cell->find(name);
    if (!a)
        return 1;
    const std::string text = a->value.str();
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
        ++p;
    long v = 0;
    const auto [stop, error] = std::from_chars(p, end, v);
    // A too-large number is capped just below: "99999999999999999999" as colspan gives 1000.
    if (error == std::errc::result_out_of_range)
        v = 1L << 30;
    else if (error != std::errc() || stop == p)
        return 1;
    const long cap = name == "colspan" ? 1000 : 65534;
    return static_cast<int>(std::clamp(v, 1L, cap));
}

const table_grid::run* table_grid::covering(const std::vector<run>& runs, std::size_t column)
{
    // Finds the last run starting at or before the column. For runs [0,2) and [3,4), column 2
    // lands on [0,2), which ends at 2, so it is null.
    auto it = std::upper_bound(runs.begin(), runs.end(), column, [](std::size_t c, const run& x) { return c < x.first; });
    return it == runs.begin() || std::prev(it)->end <= column ? nullptr : &*std::prev(it);
}

table_grid::table_grid(node* table) : rows_(rows_of(table)), runs_(rows_.size())
{
    // A row span ends with its row group, as in layout.
    std::vector<std::size_t> group_end(rows_.size());
    // Walks backward so each row takes the end of the rows after it under the same parent. Two
    // THEAD rows and one TBODY row give {2, 2, 3}.
    for (std::size_t r = rows_.size(); r-- > 0;)
        group_end[r] = r + 1 < rows_.size() && rows_[r + 1]->parent == rows_[r]->parent ? group_end[r + 1] : r + 1;

    for (std::size_t r = 0; r < rows_.size(); ++r) {
        std::size_t column = 0;
        for (node* cell : cells_of(rows_[r])) {
            // Step over the slots that cells from rows above still take.
            while (const run* above = covering(runs_[r], column))
                column = above->end;
            const std::size_t columns = static_cast<std::size_t>(span_of(cell, "colspan"));
            // A rowspan of 5 in that first THEAD row is cut to 2.
            const std::size_t rows = std::min<std::size_t>(span_of(cell, "rowspan"), group_end[r] - r);
            const run taken {column, column + columns, cells_.size()};
            cells_.push_back({cell, r, column, rows, columns});
            for (std::size_t below = r; below < r + rows; ++below) {
                auto& runs = runs_[below];
                runs.insert(std::upper_bound(runs.begin(), runs.end(), column,
                                [](std::size_t c, const run& x) { return c < x.first; }),
                    taken);
            }
            column += columns;
            width_ = std::max(width_, column);
        }
    }
}

const table_grid::placed* table_grid::at(std::size_t row, std::size_t column) const
{
    if (row >= runs_.size())
        return nullptr;
    const run* x = covering(runs_[row], column);
    return x ? &cells_[x->cell] : nullptr;
}

const table_grid::placed* table_grid::of(const node* cell) const
{
    for (const placed& p : cells_)
        if (p.cell == cell)
            return &p;
    return nullptr;
}

std::size_t table_grid::insertion_index(std::size_t row, std::size_t column) const
{
    // Runs come in column order and include cells from rows above, so only the first cell starting
    // in this row at or past the column counts.
    for (const run& x : runs_[row]) {
        const placed& p = cells_[x.cell];
        if (p.row == row && p.column >= column)
            return index_in_parent(*p.cell);
    }
    return rows_[row]->children.size();
}

}
