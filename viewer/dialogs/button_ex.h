#pragma once
// A push button with a face of its own: a vertical shade computed from one
// colour, a bevel, a pressed look, and a highlight that rises over five
// 50 ms steps while the pointer is over it and falls when it leaves.
#include <QColor>
#include <QImage>
#include <QPushButton>

#include <vector>

namespace qm::viewer {

// Shades of a colour: each component moved by d and kept in 0..255; the
// darker shade first limits each component to 230.
QColor Lighten(const QColor& c, int d);
QColor Darken(const QColor& c, int d);

// The face image of a button of w x h pixels in colour c.
QImage MakeButtonFace(const QColor& c, int w, int h);

// Contrast of two colours, 1 (none) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);
// A greyed caption must still be read: at least this contrast.
constexpr double kMinCaptionContrast = 3.0;
// The greyed colour moved towards the normal one until it has that
// contrast on every one of the backgrounds.
QColor ReadableGreyed(const QColor& greyed, const QColor& normal, const std::vector<QColor>& backgrounds);

class CButtonEx : public QPushButton {
    Q_OBJECT
public:
    static constexpr int kHighlightTimer = 50; // ms per step
    static constexpr int kUnlit = 5;
    static constexpr int kStep = 5; // added to each component per step

    explicit CButtonEx(const QString& caption, QWidget* parent = nullptr);

    // Stores the colour and builds the face image at the current size.
    void SetFaceColour(const QColor& colour);
    const QColor& faceColour() const { return face_; }
    bool hasFaceImage() const { return !image_.isNull(); }
    // 5 = not lit, 0 = fully lit.
    int level() const { return level_; }
    bool hovering() const { return hover_; }
    bool highlightRunning() const { return timerId_ != 0; }
    // One step of the highlight animation (the timer calls it).
    void OnHighlightTimer();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void StartTimerIfIdle();
    void StopTimer();
    void Leave();
    // A disabled button's caption: greyed, yet readable on what it sits on.
    QColor DisabledCaptionColour() const;

    bool hover_ = false;
    QColor face_ {128, 128, 128};
    bool pressed_ = false;
    int timerId_ = 0;
    QImage image_; // unlit face; the highlight is added when drawn
    int level_ = kUnlit;
};

} // namespace qm::viewer
