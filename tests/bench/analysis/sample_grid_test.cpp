// The analysis form's sample grid on its own: a change of its row count
// while a screen reader has read its cells, and its column widths.
#include "bench/analysis/sample_grid.h"

#include <QAccessible>
#include <QAccessibleTableInterface>

#include <gtest/gtest.h>

namespace qm::bench {
namespace {

// 65536 samples, then "Sample Point" 8192, while a screen reader has read the
// cells (it keeps a persistent model index for each): the model says once
// that everything changed, never that rows went or came, whose bookkeeping
// over that many indexes took minutes. The rows kept keep their texts.
TEST(SampleGridTest, RowCountChangesReachAScreenReaderAsOneReset)
{
    SampleGrid grid;
    grid.resize(700, 400);
    grid.show();
    grid.SetRowCount(65536 / 16 + 1);
    for (int i = 0; i < 65536; ++i)
        grid.SetSampleText(i, QString::number(812345 + i % 7));
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&grid);
    ASSERT_NE(reader, nullptr);
    QAccessibleTableInterface* table = reader->tableInterface();
    ASSERT_NE(table, nullptr);
    for (int row = 0; row < grid.RowCount(); row += 4)
        for (int col = 0; col < grid.ColCount(); ++col)
            ASSERT_NE(table->cellAt(row, col), nullptr);

    int resets = 0;
    int removals = 0;
    int insertions = 0;
    QAbstractItemModel* model = grid.model();
    QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, [&] { ++removals; });
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeInserted, [&] { ++insertions; });
    grid.SetRowCount(8192 / 16 + 1);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(removals, 0);
    EXPECT_EQ(table->rowCount(), 513);
    EXPECT_EQ(grid.SampleText(8191), QString::number(812345 + 8191 % 7));

    grid.SetRowCount(65536 / 16 + 1);
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(insertions, 0);
    EXPECT_EQ(grid.SampleText(8191), QString::number(812345 + 8191 % 7));
    EXPECT_EQ(grid.SampleText(8192), QString()) << "rows that come back start empty";
}

// Columns are as wide as asked, and wider where a text needs it.
TEST(SampleGridTest, ColumnsWidenForTheLongestTextAndNarrowAgainWhenItGoes)
{
    SampleGrid grid;
    grid.SetRowCount(3);
    grid.SetDefaultColWidth(30);
    EXPECT_EQ(grid.ColWidth(), 30);
    grid.SetSampleText(5, QStringLiteral("-8388608.00"));
    EXPECT_EQ(grid.DefaultColWidth(), 30);
    EXPECT_GE(grid.ColWidth(), grid.WidthNeededFor(QStringLiteral("-8388608.00")));
    grid.AttachModel(); // the view's own columns, as when it is shown
    EXPECT_EQ(grid.columnWidth(16), grid.ColWidth());
    grid.SetSampleText(5, QStringLiteral("7"));
    grid.FitColumnsToText();
    EXPECT_EQ(grid.ColWidth(), 30);
    grid.SetDefaultColWidth(200);
    EXPECT_EQ(grid.ColWidth(), 200);
}

} // namespace
} // namespace qm::bench
