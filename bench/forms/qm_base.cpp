/*
 * Gives the hidden base form its object name and holds the three register lists, made in the
 * creation handler and cleared and released by FreeRegisterLists.
 */
#include "bench/forms/qm_base.h"

#include "bench/chipdef/register_lists.h"

namespace qm::bench {

TQm_BASE::TQm_BASE(BenchContext& context, BenchForms& forms, QWidget* parent)
    : BenchForm(context, forms, parent)
{
    setObjectName(QStringLiteral("Qm_BASE"));
}

TQm_BASE::~TQm_BASE() = default;

void TQm_BASE::FormCreate()
{
    lists_ = std::make_unique<RegisterLists>();
}

void TQm_BASE::FreeRegisterLists()
{
    if (!lists_)
        return;
    lists_->BitRegList.Clear();
    lists_->ByteRegList.Clear();
    lists_->WordRegList.Clear();
    lists_.reset();
}

} // namespace qm::bench
