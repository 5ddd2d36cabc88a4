#pragma once
// TQm_UP, the hidden "uP Center" form that owns the chip link and its 100 ms
// timer. (Filled by the chip link work; this is its construction seam.)
#include "bench/core/bench_context.h"
#include "bench/core/chip_link_host.h"

#include <QWidget>

namespace qm::bench {

class TQm_UP : public QWidget {
    Q_OBJECT
public:
    explicit TQm_UP(BenchContext& context, QWidget* parent = nullptr);
    void setHost(ChipLinkHost* host) { host_ = host; }

    // Creation handler: switches on the chip link's 100 ms timer.
    void FormCreate();
    // Resets the tick counter of the 5-minute adapter check.
    void ResetCheckTicks();
    // "USB Scan": find, identify and open the adapter; on success calls host USBClient.
    void USBConnect();
    // At exit: when the adapter is open, send [F9 01 FF FF] and close it.
    void ShutdownAdapter();

protected:
    BenchContext& context_;
    ChipLinkHost* host_ = nullptr;
};

} // namespace qm::bench
