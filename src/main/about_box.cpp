/*
 * Builds the About dialog as a vcl::Form, with icon, program name and version above an OK button.
 * Layouts, not fixed coordinates, place everything.
 */
#include "main/about_box.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/vcl/look.h"

QPointer<TAboutBox> AboutBox;

TAboutBox::TAboutBox(QWidget* parent) : vcl::Form(parent, "AboutBox", "About", {}) {
  setFont(QApplication::font());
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
  // The label's own palette is copied, changed and set back, so only this label turns navy.
  QPalette pal = product->palette();
  pal.setColor(QPalette::WindowText, vcl::clNavy());
  product->setPalette(pal);
  auto* version = new QLabel("Version 1.1", this);
  version->setObjectName("Version");
  texts->addWidget(product);
  texts->addWidget(version);
  top->addLayout(texts);
  layout->addLayout(top);
  // The button gets an empty place because the layout positions it.
  layout->addWidget(AddButton(vcl::ButtonKind::OK, {}), 0, Qt::AlignHCenter);
  // Holds the dialog at the layout's size hint, whatever the font.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  adjustSize();
}
