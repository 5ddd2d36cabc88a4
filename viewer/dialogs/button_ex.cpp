/*
 * Draws a push button from a precomputed shaded face image and fades a highlight in and out with a
 * timer. MakeButtonFace renders the face for a colour and size. paintEvent draws it pressed,
 * hovering or resting, and uses level_ to scale the highlight. Pointer events set hover_ and start
 * the timer. Each OnHighlightTimer tick then moves level_ one step towards 0 while hovering, or
 * towards kUnlit otherwise, and stops the timer at either end. A disabled caption gets a colour
 * mixed until it contrasts enough with the face.
 */
#include "viewer/dialogs/button_ex.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace qm::viewer {

namespace {

int Clamp(int v)
{
    return std::clamp(v, 0, 255);
}

void Column(QPainter& p, const QColor& c, int x, int y, int length)
{
    if (length > 0)
        p.fillRect(x, y, 1, length, c);
}

void Row(QPainter& p, const QColor& c, int x, int y, int length)
{
    if (length > 0)
        p.fillRect(x, y, length, 1, c);
}

// The face with the highlight added to every component.
QImage Lit(const QImage& face, int amount)
{
    if (amount == 0 || face.isNull())
        return face;
    // Converted to RGB32 so each scan line can be read and written as QRgb values; the face passed
    // in stays unchanged.
    QImage lit = face.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < lit.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(lit.scanLine(y));
        for (int x = 0; x < lit.width(); ++x)
            line[x] = qRgb(Clamp(qRed(line[x]) + amount), Clamp(qGreen(line[x]) + amount),
                           Clamp(qBlue(line[x]) + amount));
    }
    return lit;
}

} // namespace

QColor Lighten(const QColor& c, int d)
{
    return QColor(Clamp(c.red() + d), Clamp(c.green() + d), Clamp(c.blue() + d));
}

QColor Darken(const QColor& c, int d)
{
    // Each component is first capped at 230, so a bright face still darkens by a visible amount:
    // 250 with d = 39 gives 191.
    return QColor(std::max(std::min(c.red(), 230) - d, 0), std::max(std::min(c.green(), 230) - d, 0),
                  std::max(std::min(c.blue(), 230) - d, 0));
}

QImage MakeButtonFace(const QColor& c, int w, int h)
{
    // At least 1 by 1 so the image is valid. For such sizes the Row and Column calls get lengths
    // of 0 or less and draw nothing.
    QImage image(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    // Outer frame.
    Column(p, Lighten(c, -48), 0, 0, h - 1);
    Row(p, Lighten(c, -48), 0, 0, w - 1);
    Column(p, Lighten(c, -64), w - 2, 1, h - 2);
    Row(p, Lighten(c, -64), 1, h - 2, w - 2);
    Column(p, Lighten(c, 32), w - 1, 0, h);
    Row(p, Lighten(c, 32), 0, h - 1, w - 1);
    Row(p, Lighten(c, 48), 1, 1, w - 3);
    Column(p, Lighten(c, 48), 1, 2, h - 4);
    // Upper band darkening downwards, then the lower band lightening from
    // the upper band's last shade. A button too low for an upper band
    // shades its lower band from the face colour.
    const int k = h / 6;
    QColor b = c;
    if (k > 0) {
        // For h = 30, k is 5 and step is 4.8, so rows 2 to 6 darken by 0, 5, 10, 14 and 19, and b
        // ends 19 below c.
        const double step = 24.0 / k;
        for (int i = 0; i < k; ++i) {
            const int v = static_cast<int>(i * step + 0.5);
            b = Lighten(c, -v);
            Row(p, b, 2, i + 2, w - 4);
        }
    }
    const int m = h - k - 4;
    // For h = 30, m is 21 and rows 7 to 27 lighten b by j * 47 / 21 rounded. The last row, h - 3,
    // is set to exactly 47, where the formula would give 45.
    for (int y = k + 2, j = 0; y <= h - 3; ++y, ++j) {
        const int v = y == h - 3 ? 47 : static_cast<int>(j * 47.0 / m + 0.5);
        Row(p, Lighten(b, v), 2, y, w - 4);
    }
    return image;
}

namespace {

// Relative luminance of a colour, for the contrast of text on it.
double Luminance(const QColor& c)
{
    const auto channel = [](int v) {
        const double s = v / 255.0;
        // The components are linearised before weighting, so the luminance runs from 0 for black
        // to 1 for white.
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

QColor Mix(const QColor& from, const QColor& to, double t)
{
    const auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // The 0.05 keeps black from dividing by zero; the ratio runs from 1 for equal luminance to 21
    // for black against white.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableGreyed(const QColor& greyed, const QColor& normal, const std::vector<QColor>& backgrounds)
{
    const auto worst = [&](const QColor& text) {
        // 21 is the highest ratio possible, so with no backgrounds any text passes and the greyed
        // colour comes back unchanged.
        double ratio = 21.0;
        for (const QColor& b : backgrounds)
            ratio = std::min(ratio, ContrastRatio(text, b));
        return ratio;
    };
    // The least step towards the normal text colour that reads well enough.
    for (int step = 0; step <= 20; ++step) {
        // Twenty-one tries in 5% steps, from greyed (step 0) to normal (step 20); when none reads
        // well enough, normal itself is used.
        const QColor text = Mix(greyed, normal, step / 20.0);
        if (worst(text) >= kMinCaptionContrast)
            return text;
    }
    return normal;
}

QColor CButtonEx::DisabledCaptionColour() const
{
    // What the caption sits on: the face's shades down its middle, or the
    // window colour where there is no face.
    std::vector<QColor> backgrounds;
    if (image_.isNull()) {
        backgrounds.push_back(palette().color(QPalette::Window));
    } else {
        // One pixel per row down the face's middle column, from row 2 to two rows above the
        // bottom, which leaves out the two-pixel frame.
        for (int y = 2; y < image_.height() - 2; ++y)
            backgrounds.push_back(image_.pixelColor(image_.width() / 2, y));
    }
    return ReadableGreyed(palette().color(QPalette::Disabled, QPalette::ButtonText),
        palette().color(QPalette::Active, QPalette::ButtonText), backgrounds);
}

CButtonEx::CButtonEx(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    // Lets mouseMoveEvent arrive while no button is held, so it can notice the pointer entering
    // and leaving.
    setMouseTracking(true);
    // Every pixel is painted here (the face, or the window colour).
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CButtonEx::SetFaceColour(const QColor& colour)
{
    face_ = colour;
    image_ = MakeButtonFace(colour, width(), height());
    update();
}

void CButtonEx::StartTimerIfIdle()
{
    // One timer at a time: an enter or leave during a fade keeps the running timer, whose ticks
    // then follow the new hover_.
    if (timerId_ == 0)
        timerId_ = startTimer(kHighlightTimer);
}

void CButtonEx::StopTimer()
{
    if (timerId_ != 0)
        killTimer(timerId_);
    timerId_ = 0;
}

void CButtonEx::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    // A pointer that comes in with the button held elsewhere does not light it.
    if ((QApplication::mouseButtons() & Qt::LeftButton) && !hover_)
        return;
    // Together with the check above, this returns whenever hover_ is already set, so a repeated
    // enter restarts nothing.
    if (hover_)
        return;
    hover_ = true;
    StartTimerIfIdle();
}

void CButtonEx::mouseMoveEvent(QMouseEvent* event)
{
    QPushButton::mouseMoveEvent(event);
    // A drag that began outside the button does not light it, while one that began during hovering
    // keeps being tracked.
    if ((event->buttons() & Qt::LeftButton) && !hover_)
        return;
    if (rect().contains(event->position().toPoint())) {
        if (!hover_) {
            hover_ = true;
            StartTimerIfIdle();
        }
    } else {
        // A pointer outside the rectangle counts as leaving, even when the moves still reach this
        // button during a press.
        Leave();
    }
}

void CButtonEx::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    Leave();
}

void CButtonEx::Leave()
{
    if (!hover_)
        return;
    hover_ = false;
    StartTimerIfIdle();
}

void CButtonEx::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timerId_) {
        QPushButton::timerEvent(event);
        return;
    }
    OnHighlightTimer();
}

void CButtonEx::OnHighlightTimer()
{
    // level_ counts down to 0 while hovering, which fades the highlight in, and back up to kUnlit
    // after leaving, which fades it out.
    if (hover_) {
        if (level_ > 0)
            --level_;
        else
            StopTimer();
    } else {
        if (level_ < kUnlit)
            ++level_;
        else
            StopTimer();
    }
    update();
}

void CButtonEx::paintEvent(QPaintEvent*)
{
    // Qt already paints into a back buffer that reaches the screen in one
    // piece, so the button draws straight onto it.
    QPainter p(this);
    const QRect r = rect();
    const int l = r.left(), t = r.top(), right = r.left() + r.width(), b = r.top() + r.height();
    // The window colour goes down first, because with the opaque-paint attribute nothing else
    // clears the widget.
    p.fillRect(r, palette().color(QPalette::Window));
    pressed_ = isDown();
    QRect caption = r;
    const QColor& c = face_;
    if (pressed_) {
        // A press ends the highlight at once: the face shows unlit.
        StopTimer();
        // Reset so that after release the highlight fades in again from nothing rather than from
        // where it stood.
        level_ = kUnlit;
        if (!image_.isNull())
            p.drawImage(r, image_);
        Column(p, Darken(c, 39), l, t, b - t - 1);
        Row(p, Darken(c, 39), l, t, right - l - 1);
        Row(p, Darken(c, 103), l + 1, t + 1, right - l - 2);
        Row(p, Darken(c, 103), l + 1, b - 2, right - l - 2);
        Column(p, Darken(c, 103), l + 1, t + 1, b - t - 2);
        Column(p, Darken(c, 103), right - 2, t + 1, b - t - 2);
        Column(p, Lighten(c, 73), right - 1, t, b - t);
        Row(p, Lighten(c, 73), l, b - 1, right - l);
        // Moving only the top-left corner by 5 pixels shifts the centred caption about 2.5 pixels
        // down and right.
        caption.adjust(5, 5, 0, 0);
    } else if (hover_) {
        const QImage lit = Lit(image_, kStep * (kUnlit - level_));
        if (!lit.isNull()) {
            const QRect inner = r.adjusted(3, 3, -3, -3);
            // The part of the face under the inner rectangle, at face scale.
            const double sx = static_cast<double>(lit.width()) / std::max(r.width(), 1);
            const double sy = static_cast<double>(lit.height()) / std::max(r.height(), 1);
            p.drawImage(inner, lit, QRectF(inner.left() * sx, inner.top() * sy, inner.width() * sx, inner.height() * sy));
        }
        const int n = kUnlit - level_;
        // The frame shades grow with n, truncated: at n = 2, s(1.8) is 3, so the outer frame is
        // drawn 45 below the face colour instead of 48.
        const auto s = [n](double f) { return static_cast<int>(std::trunc(f * n)); };
        Column(p, Lighten(c, s(1.8) - 48), l, t, b - t - 1);
        Row(p, Lighten(c, s(1.8) - 48), l, t, right - l - 1);
        Column(p, Lighten(c, 23 - s(12.4)), right - 3, t + 2, b - t - 4);
        Row(p, Lighten(c, 23 - s(12.4)), l + 2, b - 3, right - l - 4);
        Row(p, Lighten(c, 48 + s(14.6)), l + 1, t + 1, right - l - 3);
        Column(p, Lighten(c, 48 + s(14.6)), l + 1, t + 2, b - t - 4);
        Row(p, Lighten(c, s(14.6)), l + 2, t + 2, right - l - 5);
        Column(p, Lighten(c, s(14.6)), l + 2, t + 2, b - t - 5);
        Column(p, Lighten(c, 32 + s(8.2)), right - 1, t, b - t);
        Row(p, Lighten(c, 32 + s(8.2)), l, b - 1, right - l);
        Column(p, Lighten(c, -64 - s(20.6)), right - 2, t + 1, b - t - 2);
        Row(p, Lighten(c, -64 - s(20.6)), l + 1, b - 2, right - l - 2);
    } else {
        // At level_ equal to kUnlit the amount is 0 and Lit returns the face itself, so a resting
        // button draws the plain face.
        const QImage lit = Lit(image_, kStep * (kUnlit - level_));
        if (!lit.isNull())
            p.drawImage(r, lit);
    }

    QFont font(QString::fromUtf8("宋体"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(15);
    font.setBold(true);
    p.setFont(font);
    // A disabled caption uses the greyed colour, moved towards the normal one only as far as its
    // contrast with the face requires.
    p.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : DisabledCaptionColour());
    // TextShowMnemonic underlines the character after an ampersand instead of drawing the
    // ampersand.
    p.drawText(caption, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, text());
}

} // namespace qm::viewer
