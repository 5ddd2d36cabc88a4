#pragma once
// Programmatic changes of controls that must not run the controls' change
// handlers: a handler runs for the user's changes only, so code that fills or
// selects something blocks the control's signals while it does so.
#include <QString>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QListWidget;
class QSpinBox;

namespace qm::platform {

void setCurrentIndexQuietly(QComboBox* box, int index);
void setCurrentRowQuietly(QListWidget* list, int row);
void setCheckedQuietly(QAbstractButton* button, bool checked);
void setTextQuietly(QLineEdit* edit, const QString& text);
void setValueQuietly(QSpinBox* spin, int value);

} // namespace qm::platform
