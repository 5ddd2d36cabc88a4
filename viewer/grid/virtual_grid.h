#pragma once
// The virtual grid's logic without its window: layout (columns, header,
// rows, fixed columns), focused cell, visible range, scroll state and the
// owner queries. It holds no cell data; the owner answers every cell's text
// at the moment it is needed. CVirtualGridCtrl shows it in a widget.
#include "viewer/grid/grid_column.h"
#include "viewer/grid/grid_header.h"
#include "viewer/grid/grid_notify.h"
#include "viewer/grid/grid_rows.h"
#include "viewer/grid/grid_scroll_bar.h"
#include "viewer/grid/grid_types.h"
#include "viewer/grid/grid_view.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>

namespace qm::viewer {

// Focus move codes.
enum class GridMove : int {
    Left = 0,
    Right = 1,
    Up = 2,
    Down = 3,
    PageUp = 4,
    PageDown = 5,
    Home = 6,
    End = 7,
    FirstCell = 8,
    LastCell = 9,
    Nearest = 10,
    FirstFocusable = 11,
};

// Keys the grid handles; the window maps its key codes to them.
enum class GridKey : int { Left, Right, Up, Down, PageUp, PageDown, Home, End, Other };

// Bits of the options word.
inline constexpr std::uint32_t kGridOptionKeyboard = 0x01;
inline constexpr std::uint32_t kGridOptionClickFocus = 0x08;

class CVirtualGrid {
public:
    CVirtualGrid();
    ~CVirtualGrid();
    CVirtualGrid(const CVirtualGrid&) = delete;
    CVirtualGrid& operator=(const CVirtualGrid&) = delete;

    // ---- window --------------------------------------------------------
    // While no window is attached nothing is updated and the cell area is
    // empty. The view must outlive the attachment.
    void AttachWindow(IGridView* view, const void* windowId = nullptr, std::uint32_t controlId = 0);
    void DetachWindow();
    bool WindowExists() const { return view_ != nullptr; }
    const GridRect& ClientRect() const { return client_; }
    // The window was resized.
    void SetClientRect(const GridRect& rect);

    // ---- layout objects ------------------------------------------------
    CGridHeader& GetHeader() { return header_; }
    const CGridHeader& GetHeader() const { return header_; }
    CGridColumns& GetColumns() { return columns_; }
    const CGridColumns& GetColumns() const { return columns_; }
    // Throws std::invalid_argument outside 0 .. count - 1.
    CGridColumn* GetColumn(int index) const { return columns_.GetItem(index); }
    CGridRows& GetRows() { return rows_; }
    const CGridRows& GetRows() const { return rows_; }
    CGridFixed& GetFixed() { return fixed_; }
    const CGridFixed& GetFixed() const { return fixed_; }

    // ---- operations the owner calls ------------------------------------
    // Appends a column and returns its index.
    int AddColumn(const QString& caption, int width, int alignment);
    void SetRowCount(std::int32_t count) { rows_.SetCount(count); }
    // Safe from a worker thread: stores the clamped count only.
    void SetRowCountNoUpdate(std::int32_t count) { rows_.SetCountNoUpdate(count); }
    std::int32_t GetRowCount() const { return rows_.GetCount(); }
    void SetRowHeight(std::int32_t height) { rows_.SetHeight(height); }
    std::int32_t GetRowHeight() const { return rows_.GetHeight(); }
    void SetFixedCount(int count) { fixed_.SetCount(count); }
    int GetFixedCount() const { return fixed_.GetCount(); }
    void SetAllowEdit(bool allow);
    bool GetAllowEdit() const { return allowEdit_; }
    void SetCellDataCallback(GridCellDataCallback callback) { cellDataCallback_ = std::move(callback); }
    // The owner's handler of the other queries (none: every default stands).
    void SetNotifyHandler(GridNotifyHandler handler) { notifyHandler_ = std::move(handler); }

    // Scroll bars, visible range, focus check, full repaint.
    void UpdateAll();
    // After a column change: header rebuild or layout, then as UpdateAll.
    void LayoutUpdate();
    // After the fixed-column count changed.
    void FixedChanged();

    // ---- settings ------------------------------------------------------
    bool GetShowHeader() const { return showHeader_; }
    void SetShowHeader(bool show);
    bool GetGridLines() const { return gridLines_; }
    int GetGridLineWidth() const { return lineWidth_; }
    int GetGridLineKinds() const { return lineKinds_; }
    bool HasHorzLines() const { return gridLines_ && (lineKinds_ & 1) != 0; }
    bool HasVertLines() const { return gridLines_ && (lineKinds_ & 2) != 0; }
    std::uint32_t GetOptions() const { return options_; }
    const QColor& GetGridColor() const { return gridColor_; }
    bool GetShowFocusRect() const { return showFocusRect_; }
    bool GetRowSelect() const { return rowSelect_; }
    bool GetShowSelection() const { return showSelection_; }
    int GetTextLeftIndent() const { return textLeftIndent_; }
    int GetTextRightIndent() const { return textRightIndent_; }
    int GetTextTopIndent() const { return textTopIndent_; }
    // The margins between a cell's lines and its text; repaints.
    void SetTextIndents(int left, int right, int top);
    // Pixels a column leaves for a cell's text on one line: its width less
    // the grid lines and both side indents (0 for no such column).
    int CellTextRoom(int column) const;
    bool GetColumnsSizing() const { return columnsSizing_; }
    bool GetTitleTips() const { return titleTips_; }
    const QFont& GetFont() const { return font_; }
    void SetFont(const QFont& font);
    int GetHorzPageStep() const { return horzPage_; }
    int GetHorzLineStep() const { return horzLine_; }
    int GetVertPageStep() const { return vertPage_; }

    // ---- scroll state and visible range --------------------------------
    const GridScrollBar& HorzScrollBar() const { return hScroll_; }
    const GridScrollBar& VertScrollBar() const { return vScroll_; }
    const GridVisibleRange& GetVisibleRange() const { return visible_; }
    void UpdateScrollBars();
    void UpdateVisibleRange();
    // Scroll messages; track is the thumb position of the thumb codes.
    void HorzScroll(GridScrollCode code, int track = 0);
    void VertScroll(GridScrollCode code, int track = 0);
    // Scrolls the columns right by a positive pixel distance.
    void ScrollByPixels(int dx);
    // Brings the cell wholly into view.
    void MakeCellVisible(GridCell cell);

    // ---- focus ---------------------------------------------------------
    GridCell GetFocusedCell() const { return focus_; }
    bool GetFocusShown() const { return focusShown_; }
    GridCell GetLastClickedCell() const { return lastClicked_; }
    bool IsCellFocusable(GridCell cell);
    GridCell MoveCell(GridCell from, GridMove move);
    void SetFocusedCell(GridCell cell, bool select, bool scroll);
    void ValidateFocus();
    void InvalidateFocus();

    // ---- keyboard and mouse (client coordinates) -----------------------
    // True when the key moved (or tried to move) the focus.
    bool KeyDown(GridKey key, bool ctrl);
    void SysKeyDown();
    void LButtonDown(int x, int y);
    void LButtonDblClk(int x, int y);
    void LButtonUp(int x, int y);
    void RButtonDown(int x, int y);
    void MouseMove(int x, int y);
    // Whether the pointer shows the horizontal sizing cursor at the point.
    bool WantsSizingCursor(int x, int y) const;
    bool IsResizing() const { return resize_.active; }
    int ResizeLineX() const { return resize_.lineX; }
    // The header section (deepest) at the point, or nullptr.
    CGridHeaderSection* HeaderSectionAt(int x, int y) const;
    // Width the column needs for the texts of its visible rows, or -1 when
    // no row is visible.
    int ContentWidth(int column);
    void SetTitleTips(bool on) { titleTips_ = on; }

    // ---- owner queries (defaults filled in first) ----------------------
    QString QueryCellText(GridCell cell);
    int QueryImageIndex(GridCell cell);
    // The colours already hold the grid's choice; the owner may change them.
    void QueryCellColors(GridCell cell, GridCellColors& colors);
    bool QueryCanFocus(GridCell cell);
    // Left and top text indents.
    std::pair<int, int> QueryIndents(GridCell cell);
    // True while the grid is to draw the cell itself.
    bool QueryCustomDraw(GridCell cell, const GridRect& rect, GridCellColors& colors);
    // The owner's font for the cell, or nullptr.
    const QFont* QueryCellFont(GridCell cell);
    void SendHeaderClick(CGridHeaderSection* section);
    void SendCellClick(GridCell cell);
    // The reused record (for tests and the window).
    const GridNotify& LastNotify() const { return notify_; }

private:
    struct ResizeState {
        bool active = false;
        CGridHeaderSection* section = nullptr;
        int column = -1;
        int lineLeft = 0;
        int lineTop = 0;
        int lineX = 0;
        int minWidth = 0;
        int maxWidth = 10000;
        int grabOffset = 0;
        int moves = 0;
    };

    bool ColumnCanFocus(int column) const;
    bool TakeFocus();
    void StartResize(CGridHeaderSection* section, int x);
    void ClickCell(int x, int y);
    GridNotify& BeginNotify(int code, GridCell cell);
    void SendNotify();
    void SendCellData();

    // Declared first: the layout objects report into it while it lives.
    GridNotify notify_;
    IGridView* view_ = nullptr;
    const void* windowId_ = nullptr;
    std::uint32_t controlId_ = 0;
    GridRect client_;

    bool titleTips_ = true;
    CGridHeader header_;
    CGridColumns columns_;
    CGridRows rows_;
    CGridFixed fixed_;

    GridCell focus_ {0, 0};
    bool focusShown_ = false;
    GridVisibleRange visible_;
    bool showHeader_ = true;
    bool gridLines_ = true;
    int lineWidth_ = 1;
    int lineKinds_ = 3;
    std::uint32_t options_ = 0x29;
    QColor gridColor_ {255, 255, 255};
    bool showFocusRect_ = true;
    bool rowSelect_ = false;
    bool showSelection_ = true;
    int textLeftIndent_ = 6;
    int textRightIndent_ = 6;
    int textTopIndent_ = 2;
    bool columnsSizing_ = true;
    GridCell lastClicked_ {-1, -1};
    bool allowEdit_ = false;
    QFont font_;
    int horzPage_ = 100;
    int horzLine_ = 8;
    int vertPage_ = 100;
    GridCellDataCallback cellDataCallback_;
    GridNotifyHandler notifyHandler_;

    ResizeState resize_;
    GridScrollBar hScroll_;
    GridScrollBar vScroll_;
};

} // namespace qm::viewer
