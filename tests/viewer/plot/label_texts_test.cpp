// Label texts laid out once draw the pixels drawText draws and measure what
// QFontMetrics measures, for the texts the plot writes, in the fonts it uses,
// over the grid it writes them on.
#include "viewer/plot/label_texts.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace qm::viewer {
namespace {

QFont PlotLabelFont()
{
    QFont font(QString::fromUtf8("宋体"));
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

TEST(LabelTexts, DrawAndMeasureAsThePainterDoes)
{
    const QString texts[] = {QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("005,6"), QStringLiteral("123,4"),
        QStringLiteral("12,345,6"), QStringLiteral("100511"), QStringLiteral("-99488"), QStringLiteral("-2147483648"),
        QStringLiteral("1111111"), QStringLiteral("Unint:100uS"), QStringLiteral("mV"),
        // Numbers are put together from their characters: every digit next
        // to every other, the separators between them, and a number beside
        // other text.
        QStringLiteral("0123456789"), QStringLiteral("9876543210"), QStringLiteral("1357924680,-"),
        QStringLiteral("-7,77,4"), QStringLiteral("44,1,0-"), QStringLiteral("12 345"), QStringLiteral("3.25")};
    const QFont fonts[] = {PlotLabelFont(), QApplication::font()};
    for (const QFont& font : fonts) {
        for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
            LabelTexts laidOut(font);
            // Twice: laid out, then kept.
            for (int pass = 0; pass < 2; ++pass) {
                for (const QString& text : texts) {
                    for (const QPoint at : {QPoint(0, 0), QPoint(5, 3), QPoint(47, 9), QPoint(-2, 12)}) {
                        SCOPED_TRACE(testing::Message() << text.toStdString() << " at " << at.x() << "," << at.y()
                                                        << " in " << font.family().toStdString() << ", pass " << pass);
                        QImage drawn(120, 40, format);
                        drawn.fill(Qt::black);
                        {
                            // A dotted grid line under the text, as the plot has.
                            QPainter p(&drawn);
                            QPen dots(QColor(0, 255, 255));
                            dots.setWidth(0);
                            dots.setStyle(Qt::DotLine);
                            p.setPen(dots);
                            p.drawLine(0, at.y() + 6, 119, at.y() + 6);
                        }
                        QImage laid = drawn.copy();
                        {
                            QPainter p(&drawn);
                            p.setFont(font);
                            p.setPen(Qt::white);
                            p.drawText(QPoint(at.x(), at.y() + p.fontMetrics().ascent()), text);
                        }
                        {
                            QPainter p(&laid);
                            p.setPen(Qt::white);
                            laidOut.Draw(p, at.x(), at.y(), text);
                        }
                        EXPECT_EQ(laid, drawn);
                        EXPECT_EQ(laidOut.Advance(text, &laid), QFontMetrics(font, &laid).horizontalAdvance(text));
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace qm::viewer
