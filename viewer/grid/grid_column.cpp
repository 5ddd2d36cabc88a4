/*
 * Each column setter stores its value and, only when it changed, tells its collection, which asks
 * the grid to lay out again. The collection owns its columns, finds them by position and also lays
 * out again on Add and Delete. A column without a collection, or a collection without a grid, just
 * keeps the value.
 */
#include "viewer/grid/grid_column.h"

#include "viewer/grid/virtual_grid.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace qm::viewer {

namespace {
// Stores a value and reports whether it changed.
template <typename T> bool Assign(T& field, const T& value)
{
    // Comparing first keeps a setter that is given the current value from causing a layout.
    if (field == value)
        return false;
    field = value;
    return true;
}
} // namespace

void CGridColumn::Changed(int sizeChange)
{
    (void)sizeChange; // the collection lays out the same way for every change
    if (collection_)
        collection_->Update(this);
}

void CGridColumn::SetCaption(const QString& caption)
{
    if (Assign(caption_, caption))
        Changed(0);
}

void CGridColumn::SetWidth(int width)
{
    // The width is clamped to 0 .. 10000 before the comparison. So setting 20000 on a column
    // already 10000 wide changes nothing and lays out nothing.
    if (Assign(width_, std::clamp(width, GetMinWidth(), GetMaxWidth())))
        Changed(1);
}

void CGridColumn::SetFixedSize(bool fixedSize)
{
    if (Assign(fixedSize_, fixedSize))
        Changed(0);
}

void CGridColumn::SetTag(int tag)
{
    if (Assign(tag_, tag))
        Changed(0);
}

void CGridColumn::SetAlignment(int alignment)
{
    if (Assign(alignment_, alignment))
        Changed(0);
}

void CGridColumn::SetReadOnly(bool readOnly)
{
    // Clearing the flag always lays out again (it may re-enable editing);
    // setting it never does.
    readOnly_ = readOnly;
    if (!readOnly)
        Changed(0);
}

void CGridColumn::SetMultiLine(bool multiLine)
{
    if (Assign(multiLine_, multiLine))
        Changed(0);
}

void CGridColumn::SetWordWrap(bool wordWrap)
{
    if (Assign(wordWrap_, wordWrap))
        Changed(0);
}

void CGridColumn::SetMaxLength(int maxLength)
{
    if (Assign(maxLength_, maxLength))
        Changed(0);
}

void CGridColumn::SetTagText(const QString& text)
{
    if (Assign(tagText_, text))
        Changed(0);
}

void CGridColumn::SetCheckKind(int kind)
{
    if (Assign(checkKind_, kind))
        Changed(0);
}

void CGridColumn::SetTabStop(bool tabStop)
{
    if (Assign(tabStop_, tabStop))
        Changed(0);
}

void CGridColumn::SetVisible(bool visible)
{
    if (Assign(visible_, visible))
        Changed(1);
}

void CGridColumn::SetPickList(const QStringList& list)
{
    if (Assign(pickList_, list))
        Changed(0);
}

void CGridColumn::SetCaptionWrap(bool wrap)
{
    if (Assign(captionWrap_, wrap))
        Changed(0);
}

CGridColumns::~CGridColumns()
{
    // The columns are destroyed one at a time, from the last to the first.
    while (!columns_.empty())
        columns_.pop_back(); // last first
}

CGridColumn* CGridColumns::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        throw std::invalid_argument("grid column index " + std::to_string(index) + " out of range");
    return columns_[static_cast<std::size_t>(index)].get();
}

CGridColumn* CGridColumns::Find(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return columns_[static_cast<std::size_t>(index)].get();
}

CGridColumn* CGridColumns::Add()
{
    auto column = std::make_unique<CGridColumn>();
    // The back pointer lets the column's setters reach Update. The new column goes after all the
    // others, with a width of 64.
    column->collection_ = this;
    CGridColumn* added = column.get();
    columns_.push_back(std::move(column));
    if (grid_)
        grid_->LayoutUpdate();
    return added;
}

void CGridColumns::Delete(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    // Erasing shifts the later columns down one index, so an index kept elsewhere may then name a
    // different column.
    columns_.erase(columns_.begin() + index);
    if (grid_)
        grid_->LayoutUpdate();
}

void CGridColumns::Update(CGridColumn* column)
{
    (void)column;
    if (grid_)
        grid_->LayoutUpdate();
}

} // namespace qm::viewer
