/*
 * Supplies the shared dialog with Move's caption, help topic and object name.
 */
#include "main/MoveForm.h"

QPointer<TMoveForm> MoveForm1;

TMoveForm::TMoveForm(QWidget* parent) : TCopyMoveForm(parent, "Move", "move", "MoveForm1") {}
