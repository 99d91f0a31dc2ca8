/*
 * Builds the certificate window: a general face and a locked face stacked in one grid cell, with a
 * row of two buttons under them. Neither face is switched here. draw hands the window and the
 * model's entry for the Certificate window to ApplyControls, once at construction and again on
 * every windowChanged event for that id. The load button forwards to the onLoadCertificate
 * callback. The read-mode button sets read-only access and then closes the window. The file also
 * builds TFrm_Library, a tool dialog that embeds a non-native file-open dialog as a plain child
 * widget.
 */
#include "windows/certificate_window.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/console_app.h"
#include "engine/access_mode.h"
#include "engine/console.h"
#include "mainwindow/model_binding.h"

namespace zmr {
namespace {

constexpr WindowId kWindow = WindowId::Certificate;
constexpr char kButtonHint[] =
    "Carregar Certificado Digital selecionando um arquivo dentro do seu computador";

// Plain text format means the text is shown as given and never parsed as rich text. The name
// becomes the object name, and wrapping is on unless the caller passes false.
QLabel* Text(const char* name, const char* text, bool wrap = true) {
  auto* label = new QLabel;
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setText(QString::fromUtf8(text));
  label->setWordWrap(wrap);
  return label;
}

// pointSize() is -1 when the font was sized in pixels, so the delta is applied only to a positive
// point size; a 9 pt font with delta 1 becomes 10 pt, while a pixel-sized font only turns bold.
void Bold(QWidget* w, int pointSizeDelta = 0) {
  QFont f = w->font();
  f.setBold(true);
  if (pointSizeDelta != 0 && f.pointSize() > 0) f.setPointSize(f.pointSize() + pointSizeDelta);
  w->setFont(f);
}

// The palette is copied, one role is changed and the copy is set back, so every other role keeps
// what the widget already had.
void Paint(QWidget* w, QPalette::ColorRole role, const QColor& colour) {
  QPalette p = w->palette();
  p.setColor(role, colour);
  w->setPalette(p);
}

// The locked face: it covers the general text, so it paints its own background.
QGroupBox* LockedFace() {
  auto* box = new QGroupBox;
  box->setObjectName("GB_AutoLocked");
  box->setAutoFillBackground(true);
  auto* column = new QVBoxLayout(box);
  QLabel* title = Text("Label98", "O equipamento Zelmarion está  travado para o seguinte certificado digital:");
  Paint(title, QPalette::WindowText, QColor(200, 0, 0));
  Bold(title);
  column->addWidget(title);

  auto* rows = new QFormLayout;
  rows->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QLabel* name = Text("Lbl_AutoLockedName", "????", false);
  QLabel* id = Text("Lbl_AutoLockedId", "", false);
  for (QLabel* value : {name, id}) {
    Bold(value);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);  // the code is read out to support
  }
  rows->addRow("Nome:", name);
  rows->addRow(QString::fromUtf8("Código:"), id);
  column->addLayout(rows);
  column->addWidget(Text("Label104", "- Você precisa inserir este MESMO certificado digital... "));
  column->addWidget(Text(
      "Label105",
      "- Caso este não seja o seu certificado digital, entre em contato com o Suporte Tecnico  "
      "Quenvaltor"));
  column->addStretch();
  // The locked face starts hidden, so the general face underneath is what shows until something
  // makes this box visible.
  box->setVisible(false);
  return box;
}

}  // namespace

TFrm_Certif::TFrm_Certif(ConsoleApp& app, QWidget* parent)
    : QWidget(parent), app_(app), console_(app.console()) {
  setObjectName("TFrm_Certif");
  setWindowTitle("Certificado Digital");

  auto* general = new QWidget;
  general->setObjectName("Pnl_General");
  auto* generalColumn = new QVBoxLayout(general);
  QLabel* head = Text("Label29", "O Equipamento está bloqueado por falta de um certificado digital.");
  Bold(head, 1);
  generalColumn->addWidget(head);
  generalColumn->addSpacing(8);
  generalColumn->addWidget(Text("Label30",
                                "Para desbloquear a automação, insira um certificado válido através "
                                "do pendrive ou clicando no botão abaixo:"));
  generalColumn->addStretch();

  // Both faces share one cell; the locked one, added last, lies on top.
  auto* faces = new QGridLayout;
  faces->addWidget(general, 0, 0);
  faces->addWidget(LockedFace(), 0, 0);

  auto* load = new QPushButton(style()->standardIcon(QStyle::SP_DialogOpenButton),
                               " Carregar Certificado");
  load->setObjectName("Btn_LoadCertifFile");
  auto* readOnly = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                   "     Modo de Leitura");
  readOnly->setObjectName("Btn_ReadMode");
  for (QPushButton* b : {load, readOnly}) {
    b->setToolTip(QString::fromUtf8(kButtonHint));
    b->setMinimumHeight(34);
  }
  // The callback is checked at click time, so it may be assigned after construction; while it is
  // empty, a click does nothing.
  connect(load, &QPushButton::clicked, this, [this] {
    if (onLoadCertificate) onLoadCertificate();
  });
  connect(readOnly, &QPushButton::clicked, this, &TFrm_Certif::readMode);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(load);
  buttons->addWidget(readOnly);
  buttons->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 14, 14, 14);
  layout->addLayout(faces, 1);
  layout->addSpacing(10);
  layout->addLayout(buttons);
  // Only a starting size; the layout's minimum still applies.
  resize(520, 270);

  // The signal fires for every window, so only changes to kWindow redraw. Passing this as context
  // ends the connection when the window is destroyed.
  connect(&app_.events(), &ModelEvents::windowChanged, this, [this](WindowId id) {
    if (id == kWindow) draw();
  });
  // Drawn once now so the window matches the model before the first change event arrives.
  draw();
}

void TFrm_Certif::draw() { ApplyControls(this, console_.model.window(kWindow)); }

// Access is set to read-only before the window goes away. If the app's window registry holds this
// very instance, the registry hides it so its own record stays in step; an instance it does not
// hold is simply hidden.
void TFrm_Certif::readMode() {
  SetAccessMode(console_, Access::ReadOnly);
  if (app_.windows().window(kWindow) == this) {
    app_.windows().showWindow(kWindow, false);
  } else {
    hide();
  }
}

// Qt::Tool makes this a tool window on top of its parent.
TFrm_Library::TFrm_Library(QWidget* parent) : QDialog(parent, Qt::Tool) {
  setObjectName("TFrm_Library");
  setWindowTitle("Adicionar arquivo a Biblioteca");
  openDialog_ = new QFileDialog(this);
  openDialog_->setObjectName("OpenDialog");
  // A native dialog cannot be embedded as a child widget, which the next line needs.
  openDialog_->setOption(QFileDialog::DontUseNativeDialog);
  // A dialog is a window of its own even with a parent; this one lives inside the tool window.
  openDialog_->setWindowFlags(Qt::Widget);
  openDialog_->setFileMode(QFileDialog::ExistingFile);
  openDialog_->setAcceptMode(QFileDialog::AcceptOpen);
  // The embedded dialog closes itself on Escape or "Open"; the window closes with it and keeps the
  // dialog in place for the next time.
  connect(openDialog_, &QDialog::finished, this, [this](int result) {
    // done() on the embedded dialog has already hidden it when finished is emitted, so it is shown
    // again here.
    openDialog_->setVisible(true);
    // Anything but Accepted (a rejected dialog gives 0) is reported as -1, the same result Escape
    // gives below.
    done(result == QDialog::Accepted ? QDialog::Accepted : -1);
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(openDialog_);
  openDialog_->setVisible(true);
}

void TFrm_Library::keyPressEvent(QKeyEvent* event) {
  // Escape is caught here so the window ends with -1 rather than QDialog's default reject result
  // of 0.
  if (event->key() == Qt::Key_Escape) {
    done(-1);
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace zmr
