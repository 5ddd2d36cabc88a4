#pragma once
// The viewer program's run, on an existing QApplication: open the link, show
// the main dialog until it closes (the user, SIGTERM or SIGINT), close the
// link. Returns the exit code.
#include "viewer/link/link_timings.h"
#include "viewer/objects/named_objects.h"

#include <functional>

namespace qm::platform {
class DialogService;
}

namespace qm::viewer {

class CDlgENOBView;
class CENOBApp;

// Called once the dialog exists, before its event loop runs (tests drive the
// dialog from here).
using DialogShownHook = std::function<void(CDlgENOBView&, CENOBApp&)>;

// `dialogs` answers the file dialogs and message boxes (the real ones when null).
int RunEnobProgram(const LinkNames& names = {}, const LinkTimings& timings = {}, DialogShownHook onShown = {},
    platform::DialogService* dialogs = nullptr);

} // namespace qm::viewer
