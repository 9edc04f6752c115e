/*
 * Builds the About dialog: an icon beside the program's name and version, above an OK button that
 * closes it. All the work is done in the constructor, which lets the layout settle the size and
 * then centres the dialog on the primary screen.
 */
#include "main/About.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/vcl/look.h"

QPointer<TAboutBox> AboutBox;

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle("About");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(vcl::DrawnPixmap(vcl::Picture::Program, 32));
  top->addWidget(icon, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  auto* product = new QLabel("Holmvale", this);
  product->setObjectName("ProductName");
  QFont big = vcl::SansSerifFont(18);
  big.setBold(true);
  product->setFont(big);
  QPalette pal = product->palette();
  pal.setColor(QPalette::WindowText, vcl::clNavy());
  product->setPalette(pal);
  auto* version = new QLabel("Version 1.1", this);
  version->setObjectName("Version");
  texts->addWidget(product);
  texts->addWidget(version);
  top->addLayout(texts);
  layout->addLayout(top);
  auto* ok = new QPushButton("OK", this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
  // Ties the dialog to the layout's size hint, so a wider font makes it larger and the user cannot
  // resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  adjustSize();
  // Has to follow adjustSize, because rect().center() is taken from the final size. Without a
  // primary screen the dialog is not moved.
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
}
