/*
 * Builds the options dialog with the chip list, a fixed QM7200 link list and a disabled
 * opto-coupler box, and loads a chip definition when a chip is chosen. FormCreate must run before
 * any load, since it sets the IncludeDir that GetSELUP reads. CbSeluPChange and ChennalComChange
 * both end in GetSELUP, which writes into the shared bench state and the main form's register
 * lists. ShowModal runs its own event loop, which a non-spontaneous hide ends.
 */
#include "bench/core/options_form.h"

#include "bench/core/qm_base.h"
#include "bench/core/register_lists.h"
#include "bench/core/settings_file_apply.h"
#include "platform/qt/quiet_setters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QHideEvent>

namespace qm::bench {

TOption::TOption(BenchContext& context, BenchForms& forms, QWidget* parent)
    : BenchForm(context, forms, parent), sink_(forms)
{
    setObjectName(QStringLiteral("Option"));
    setWindowTitle(QStringLiteral("選項"));
    auto* layout = new QFormLayout(this);
    CbSeluP = new QComboBox(this);
    CbSeluP->setObjectName(QStringLiteral("CbSeluP"));
    layout->addRow(QStringLiteral("Select Chip "), CbSeluP);
    SelLPT = new QComboBox(this);
    SelLPT->setObjectName(QStringLiteral("SelLPT"));
    SelLPT->addItems({QStringLiteral("RS232"), QStringLiteral("SPI"), QStringLiteral("Special"),
                      QStringLiteral("Parallel"), QStringLiteral("UART"), QStringLiteral("QM7200")});
    // The list is disabled and pinned to the QM7200 item; SelLPTChange pins it again after a
    // stored choice is shown.
    SelLPT->setCurrentIndex(kLinkQm7200);
    SelLPT->setEnabled(false);
    layout->addRow(QStringLiteral("Interfafce"), SelLPT);
    Photo = new QCheckBox(QStringLiteral("光耦合"), this);
    Photo->setObjectName(QStringLiteral("Photo"));
    Photo->setEnabled(false);
    layout->addRow(Photo);
    // activated is emitted only for user choices, so the quiet index changes elsewhere load
    // nothing.
    connect(CbSeluP, &QComboBox::activated, this, &TOption::CbSeluPChange);
    resize(420, 360);
}

void TOption::FormCreate()
{
    IncludeDir = IncludeDirOf(std::filesystem::path(context_.programFolder));
    CbSeluP->clear();
    for (const std::string& text : ReadChipList(IncludeDir))
        CbSeluP->addItem(QString::fromStdString(text));
    platform::setCurrentIndexQuietly(CbSeluP, 0);
}

bool TOption::GetSELUP()
{
    BenchState& state = context_.state;
    // The lists exist from start-up to the main window's close; a load after
    // that still runs on lists of its own, so that nothing writes through null.
    RegisterLists scratch;
    // The scratch lists end with this call, so whatever a late load reads into them is dropped.
    RegisterLists* lists = forms_.QmBase && forms_.QmBase->Lists() ? forms_.QmBase->Lists() : &scratch;
    // The outcome is kept so LastLoad can report why nothing was read; only its loaded flag is
    // returned.
    lastLoad_ = LoadSelectedChip(IncludeDir, state, state.Definition, *lists, state.Settings, sink_);
    return lastLoad_.loaded;
}

void TOption::CbSeluPChange()
{
    const int index = CbSeluP->currentIndex();
    // The index is -1 when the list is empty or nothing is selected; nothing is loaded then.
    if (index < 0)
        return;
    context_.state.ChipState.ChipIndex = static_cast<std::uint16_t>(index);
    GetSELUP();
}

bool TOption::ChennalComChange()
{
    const STND& chip = context_.state.ChipState;
    // The stored choices are shown first, so the list matches the chip that GetSELUP then loads.
    platform::setCurrentIndexQuietly(CbSeluP, chip.ChipIndex);
    platform::setCurrentIndexQuietly(SelLPT, chip.InterfaceKind);
    // Overwrites any stored InterfaceKind with QM7200, in the state and on the list.
    SelLPTChange();
    return GetSELUP();
}

void TOption::SelLPTChange()
{
    context_.state.ChipState.InterfaceKind = kLinkQm7200;
    platform::setCurrentIndexQuietly(SelLPT, kLinkQm7200);
}

void TOption::DisableLinkLists()
{
    // Lists are looked up by object name among this form's children; a name with no such child is
    // skipped, so the call does nothing for lists not yet created.
    for (const char* name : {"TXCOM", "TXBaud", "TXParity", "CLPT"}) {
        if (auto* list = findChild<QWidget*>(QString::fromLatin1(name)))
            list->setEnabled(false);
    }
}

QString TOption::ChipText(int index) const
{
    // The bounds check covers negative indices and indices past the last item.
    return index >= 0 && index < CbSeluP->count() ? CbSeluP->itemText(index) : QString();
}

void TOption::ShowModal()
{
    // ApplicationModal blocks input to other windows while the local loop runs; the reset
    // afterwards keeps a later plain show from being modal.
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    connect(this, &TOption::hidden, &loop, &QEventLoop::quit);
    show();
    // If show left the window hidden, no hide would ever end the loop, so the loop runs only while
    // the window is visible.
    if (isVisible())
        loop.exec();
    setWindowModality(Qt::NonModal);
}

void TOption::hideEvent(QHideEvent* event)
{
    BenchForm::hideEvent(event);
    // Spontaneous hides come from the window system, such as minimizing; only hides from close or
    // hide calls end ShowModal's loop.
    if (!event->spontaneous())
        emit hidden();
}

} // namespace qm::bench
