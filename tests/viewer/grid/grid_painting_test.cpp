/*
 * Paints the grid through CGridPainter into a QImage and reads pixels back. Every palette role
 * gets its own colour, and the image is pre-filled with one more colour, so each pixel shows which
 * role painted it or whether it was painted at all. The fixture feeds cell text and an optional
 * owner background through the cell-data callback. The cases cover the focused cell's highlight,
 * owner colours, grid lines, an empty grid, full coverage, a disabled grid and text margins. A
 * last case records the order in which painting queries the owner for one cell.
 */
#include "viewer/grid/grid_painter.h"

#include "grid_test_view.h"

#include <QImage>

#include <gtest/gtest.h>

namespace qm::viewer {
namespace {

using test::AttachedGrid;

// Paints a 300 x 217 grid (header 0..17, rows of 20, columns 40 then five of
// 60) into an image with a palette of distinct colours and reads pixels back.
class GridPaintingTest : public ::testing::Test {
protected:
    // Highlight is blue, Button is olive and Mid is green. The focused cell's background and the
    // grid lines can therefore be told apart from the white cells. Column 0 is created with
    // alignment 0 and columns 1 to 5 with alignment 1, the left and right alignments used by the
    // margin case.
    GridPaintingTest()
    {
        palette.setColor(QPalette::Highlight, QColor(0, 0, 200));
        palette.setColor(QPalette::HighlightedText, QColor(255, 255, 0));
        palette.setColor(QPalette::Button, QColor(200, 200, 0));
        palette.setColor(QPalette::Mid, QColor(0, 150, 0));
        palette.setColor(QPalette::Text, QColor(0, 0, 0));
        g.grid.AddColumn("Row", 40, 0);
        for (int i = 1; i <= 5; ++i)
            g.grid.AddColumn(QString::number(i), 60, 1);
        g.grid.SetRowHeight(20);
        g.grid.SetRowCount(5);
        // The owner gives the current text for every text query. It gives a background only when
        // ownerBackground is set, so by default the cells stay in the painter's own colours.
        g.grid.SetCellDataCallback([this](GridNotify* n) {
            if (n->mask == GVIF_TEXT)
                n->text = text;
            else if (n->mask == GVIF_COLORS && n->colors && ownerBackground.isValid())
                n->colors->background = ownerBackground;
        });
        g.grid.UpdateAll();
    }

    QImage Paint(bool hasFocus = true, bool enabled = true)
    {
        QImage image(300, 217, QImage::Format_ARGB32_Premultiplied);
        // The fill colour is in no palette role, so any pixel still holding it was never painted.
        image.fill(QColor(1, 2, 3));
        QPainter painter(&image);
        CGridPainter(g.grid, painter, palette).Paint(QRect(0, 0, 300, 217), hasFocus, enabled);
        return image;
    }

    // A pixel inside cell (column, row), clear of text and grid lines.
    static QPoint Inside(int column, int row)
    {
        // Column 0 is 40 wide and each later column 60, so Inside(2, 1) gives x = 40 + 60 + 3 =
        // 103 and y = 17 + 20 + 10 = 47.
        const int left = column == 0 ? 0 : 40 + 60 * (column - 1);
        return {left + 3, 17 + 20 * row + 10};
    }

    QColor At(const QImage& image, QPoint p) { return image.pixelColor(p); }

    AttachedGrid g {300, 217};
    QPalette palette;
    QString text;
    QColor ownerBackground;
};

TEST_F(GridPaintingTest, TheFocusedCellsColoursFollowFocusShownAndKeyboardFocus)
{
    struct Case {
        const char* name;
        bool shown;
        bool hasFocus;
        QColor background;
    };
    // The focused cell stays white while the focus is not shown. It uses Highlight when shown with
    // keyboard focus and Button when shown without it. The neighbour (3,1) stays white in every
    // case.
    const Case cases[] = {
        {"before the first click or key", false, true, QColor(255, 255, 255)},
        {"shown with keyboard focus", true, true, QColor(0, 0, 200)},
        {"shown without keyboard focus", true, false, QColor(200, 200, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.grid.SetFocusedCell({2, 1}, c.shown, false);
        const QImage image = Paint(c.hasFocus);
        EXPECT_EQ(At(image, Inside(2, 1)), c.background);
        EXPECT_EQ(At(image, Inside(3, 1)), QColor(255, 255, 255));
    }
}

// The owner background covers every other cell, but the focused cell keeps the Highlight colour.
TEST_F(GridPaintingTest, OwnerColoursApplyToEveryCellButTheFocusedOne)
{
    ownerBackground = QColor(220, 10, 10);
    g.grid.SetFocusedCell({2, 1}, true, false);
    const QImage image = Paint();
    EXPECT_EQ(At(image, Inside(1, 1)), ownerBackground);
    EXPECT_EQ(At(image, Inside(2, 2)), ownerBackground);
    EXPECT_EQ(At(image, Inside(2, 1)), QColor(0, 0, 200));
}

TEST_F(GridPaintingTest, GridLinesRunAtTheRightAndBottomOfEveryCell)
{
    const QImage image = Paint();
    // x 39 is the last pixel of column 0 (0 to 39) and x 99 the last of column 1 (40 to 99). y 36
    // is the last pixel of row 0, which covers 17 to 36.
    EXPECT_EQ(At(image, {39, Inside(0, 1).y()}), QColor(0, 150, 0));
    EXPECT_EQ(At(image, {99, Inside(1, 3).y()}), QColor(0, 150, 0));
    EXPECT_EQ(At(image, {Inside(1, 0).x(), 17 + 19}), QColor(0, 150, 0));
    // Below the last row: window colour, no lines.
    EXPECT_EQ(At(image, {99, 17 + 20 * 5 + 10}), QColor(255, 255, 255));
    // Five rows end at y 116, so y 127 and y 156 lie in the empty area below them.
    EXPECT_EQ(At(image, {60, 17 + 20 * 6 + 19}), QColor(255, 255, 255));
}

// With no rows, the header is still painted in its own colour. The points where grid lines would
// run, (39,30) and (99,36), stay white like the rest of the cell area.
TEST_F(GridPaintingTest, AGridWithoutRowsPaintsTheHeaderAndAnEmptyCellArea)
{
    g.grid.SetRowCount(0);
    g.grid.UpdateAll();
    const QImage image = Paint();
    EXPECT_EQ(At(image, {70, 8}), g.grid.GetHeader().GetColor());
    for (QPoint p : {QPoint(39, 30), QPoint(99, 36), QPoint(150, 100), QPoint(299, 216)})
        EXPECT_EQ(At(image, p), QColor(255, 255, 255)) << p.x() << "," << p.y();
}

TEST_F(GridPaintingTest, EveryPixelIsPainted)
{
    // Text and a shown focus are set so that the text, highlight and grid-line paths all run
    // before coverage is checked.
    text = "123";
    g.grid.SetFocusedCell({1, 1}, true, false);
    const QImage image = Paint();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_NE(image.pixelColor(x, y), QColor(1, 2, 3)) << x << "," << y;
}

TEST_F(GridPaintingTest, ADisabledGridShowsNoHighlight)
{
    g.grid.SetFocusedCell({2, 1}, true, false);
    // With the grid disabled, the focused cell (2,1) stays white even with keyboard focus.
    const QImage image = Paint(true, false);
    EXPECT_EQ(At(image, Inside(2, 1)), QColor(255, 255, 255));
}

TEST_F(GridPaintingTest, LongTextsStayOutOfTheCellMargins)
{
    // Column 0 is left aligned, column 1 right aligned; both get a text far
    // wider than the cell. The 6-pixel margins stay in the background colour.
    text = QString(30, QChar('8'));
    const QImage image = Paint();
    struct Case {
        const char* name;
        int left;
        int right;
    };
    // Column 1 spans x 40 to 99, so its margins are 41 to 46 and 93 to 98. Column 0's right margin
    // is 33 to 38. Rows 38 to 55 lie inside row 1, which covers 37 to 56.
    const Case cases[] = {
        {"right margin of the left-aligned column", 40 - 1 - 6, 40 - 1},
        {"left margin of the right-aligned column", 41, 41 + 6},
        {"right margin of the right-aligned column", 100 - 1 - 6, 100 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int y = 38; y < 56; ++y)
            for (int x = c.left; x < c.right; ++x)
                ASSERT_EQ(image.pixelColor(x, y), QColor(255, 255, 255)) << x << "," << y;
    }
    // The text itself is drawn.
    bool inked = false;
    // The text region between the margins must hold at least one non-white pixel.
    for (int y = 38; y < 56 && !inked; ++y)
        for (int x = 47; x < 93 && !inked; ++x)
            inked = image.pixelColor(x, y) != QColor(255, 255, 255);
    EXPECT_TRUE(inked);
}

} // namespace
} // namespace qm::viewer

namespace qm::viewer {
namespace {

// Records the masks the owner gets for cell (0,0) during one paint: colours, then image, then
// colours again, then text. Cell (1,0) is focused, and the existing note says it is never asked.
TEST(GridPaintingQueries, EachPaintedCellIsAskedItsColoursTwiceAroundItsImage)
{
    test::AttachedGrid g {300, 217};
    g.grid.AddColumn("Row", 40, 0);
    g.grid.AddColumn("1", 60, 0);
    g.grid.SetRowHeight(20);
    g.grid.SetRowCount(1);
    g.grid.UpdateAll();
    g.grid.SetFocusedCell({1, 0}, true, false); // the focused cell is never asked
    std::vector<std::uint32_t> masks;
    g.grid.SetCellDataCallback([&](GridNotify* n) {
        if (n->column == 0 && n->row == 0)
            masks.push_back(n->mask);
    });
    QImage image(300, 217, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    CGridPainter(g.grid, painter, QPalette()).Paint(QRect(0, 0, 300, 217), true, true);
    EXPECT_EQ(masks, (std::vector<std::uint32_t> {GVIF_COLORS, GVIF_IMAGE, GVIF_COLORS, GVIF_TEXT}));
}

} // namespace
} // namespace qm::viewer
