#include "bench/forms/bench_form.h"

#include "bench/forms/mdi_child_host.h"
#include "platform/qt/string_grid.h"

#include <QCloseEvent>

namespace qm::bench {

BenchForm::BenchForm(BenchContext& context, BenchForms& forms, QWidget* parent)
    : QWidget(parent), context_(context), forms_(forms)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Closing a form is not closing the program: only the main window ends it.
    setAttribute(Qt::WA_QuitOnClose, false);
}

void BenchForm::setVisible(bool visible)
{
    if (visible && !shownPartsBuilt_) {
        shownPartsBuilt_ = true;
        BuildShownParts();
    }
    QWidget::setVisible(visible);
}

void BenchForm::BuildShownParts()
{
    for (platform::StringGrid* grid : findChildren<platform::StringGrid*>())
        grid->table();
}

void BenchForm::closeEvent(QCloseEvent* event)
{
    FormClose();
    // A child closed by its frame's close button comes out of the document
    // area as a hidden free window, as if the menu had hidden it.
    ReleaseToFreeWindow(this);
    event->accept();
}

} // namespace qm::bench
