/*
 * Builds the Move dialog by giving the shared copy-and-move form its own strings.
 */
#include "main/move_dialog.h"

QPointer<TMoveForm> MoveForm1;

TMoveForm::TMoveForm(QWidget* parent) : TCopyMoveForm(parent, "Move", "move", "MoveForm1") {}
