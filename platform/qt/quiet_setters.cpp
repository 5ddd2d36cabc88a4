#include "platform/qt/quiet_setters.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSpinBox>

namespace qm::platform {

void setCurrentIndexQuietly(QComboBox* box, int index)
{
    const QSignalBlocker block(box);
    box->setCurrentIndex(index);
}

void setCurrentRowQuietly(QListWidget* list, int row)
{
    // Handlers connect to the list's own signals; the selection model stays
    // live so that the view still repaints the new current row.
    const QSignalBlocker block(list);
    list->setCurrentRow(row);
}

void setCheckedQuietly(QAbstractButton* button, bool checked)
{
    const QSignalBlocker block(button);
    button->setChecked(checked);
}

void setTextQuietly(QLineEdit* edit, const QString& text)
{
    const QSignalBlocker block(edit);
    edit->setText(text);
}

void setValueQuietly(QSpinBox* spin, int value)
{
    const QSignalBlocker block(spin);
    spin->setValue(value);
}

} // namespace qm::platform
