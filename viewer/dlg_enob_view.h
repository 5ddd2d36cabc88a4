#pragma once
// The viewer's main dialog. For now a plain window: the decoded stream reaches
// it through the entry points below, always on the user-interface thread (the
// link threads queue their calls here in order, see QueuedViewSink).
#include "viewer/link/link_sink.h"

#include <QDialog>

#include <cstdint>
#include <memory>

namespace qm::viewer {

class CENOBApp;
class QueuedViewSink;

class CDlgENOBView : public QDialog {
    Q_OBJECT
public:
    // Attaches itself to the application's main-view slot for its lifetime.
    explicit CDlgENOBView(CENOBApp* app, QWidget* parent = nullptr);
    ~CDlgENOBView() override;

    // The child dialogs that show the stream hook in here.
    virtual void OnLiveSample(std::int32_t value, std::int32_t time, int channel);
    virtual void OnRunStart(std::uint8_t speedClass);
    virtual void OnRunEnd();
    virtual void SetFigures(const EnobFigures& figures);

    std::int32_t lastLiveTime() const { return lastLiveTime_; }
    const EnobFigures& figures() const { return figures_; }
    bool hasFigures() const { return hasFigures_; }
    std::uint8_t rateClass() const { return rateClass_; }
    std::int64_t liveSampleCount() const { return liveSamples_; }

public slots:
    // Closing stops the link threads first, so none calls into a window
    // that is going away.
    void done(int result) override;

private:
    void DetachFromLink();

    CENOBApp* app_;
    std::unique_ptr<QueuedViewSink> sink_;
    std::int32_t lastLiveTime_ = 0;
    EnobFigures figures_ {};
    bool hasFigures_ = false;
    std::uint8_t rateClass_ = 0;
    std::int64_t liveSamples_ = 0;
};

} // namespace qm::viewer
