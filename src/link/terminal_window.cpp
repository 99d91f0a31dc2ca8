/*
 * Builds the Terminal window: a warning bar above the traffic log on the left, and on the right a
 * column of collapsible sections whose buttons turn the typed fields into engine requests through
 * the Prepare* functions and a few console settings. Handlers do not set captions and answers on
 * the widgets directly. They write texts and values into the console's model under this window's
 * id, using the object names given here, and draw then applies the model's record to the widgets.
 * The window redraws whenever the model reports a change to its record, and closing it only hides
 * it.
 */
#include "link/terminal_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextDocumentLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <string>

#include "app/console_app.h"
#include "engine/console.h"
#include "engine/cp1252.h"
#include "engine/model_writer.h"
#include "engine/prepared_commands.h"
#include "link/connect_procedure.h"
#include "link/traffic_log_view.h"
#include "mainwindow/model_binding.h"

namespace zmr {
namespace {

// Every SetText, SetValue and draw call in this file addresses this window's record.
constexpr WindowId kWindow = WindowId::Terminal;
// These are the two captions of one button, and they also serve as its state: playPause decides
// what to do from the caption shown.
constexpr char kPause[] = "Pausar Terminal";
constexpr char kResume[] = "Continuar Terminal";

// The command list: each item's first two digits are the command's code in decimal.
constexpr const char* kManualCommands[] = {
    "00. MANUAL",
    "01. STATUS",
    "02. ABASTECIMENTO",
    "03. VISUALIZAÇÃO",
    "04. CONFIGURAÇÃO",
    "05. TOTALIZADORES",
    "06. INCREMENTO",
    "07. ALTERAÇÃO DE PREÇO",
    "08. LEITURA DE REGISTRO DE ABASTECIMENTO",
    "09. PRÉ-DETERMINAÇÃO",
    "10. AJUSTE DE CALENDÁRIO",
    "11. LEITURA DE CALENDÁRIO",
    "12. IDENTIFICADOR",
    "13. GRAVAÇÃO DE IDENTIFICADOR",
    "14. DELEÇÃO DE IDENTIFICADOR",
    "15. BUSCA DE IDENTIFICADOR",
    "16. LEITURA DE REGISTRO DE IDENTIFICADOR",
    "17. MOVIMENTAÇÃO DE CRÉDITOS DE IDENTIFICADOR",
    "18. LEITURA DE INFORMAÇÕES DO EQUIPAMENTO",
    "19. MODO DE OPERAÇÃO",
    "20. TABELA BICO",
    "21. APAGAR CONFIGURAÇÃO",
    "22. LIMPAR CONFIGURAÇÃO",
    "23. GRAVAÇÃO AUTOMÁTICA DE IDENTIFICADORES",
    "24. INCREMENTO DE IDENTIFICADOR",
    "25. INVERSÃO DE BICOS",
    "26. LEITURA DE CONFIGURAÇÕES",
    "27. DIAGNÓSTICO",
    "28. CONTROLE  DE DESLIGAMENTO",
    "29. CONFIGURAÇÃO DE SENSOR",
    "30. APAGAR CONFIGURAÇÃO DE SENSOR",
    "31. LEITURA DE ARQUIVOS",
    "32. APAGAR CONFIGURAÇÃO DE BICO",
    "33. LOGIN",
    "34. CARGA DE CERTIFICADO",
    "35. CARGA DE PARÂMETROS",
    "36. CARGA DE CARTÃO MASTER",
    "37. DIAGNÓSTICO WIRELESS",
    "38. PRESET IDENTIFICADO",
    "48. LISTA NEGRA",
};

// Decodes the UTF-8 literals explicitly, so captions with accented letters come out as written.
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// What the user types travels in the device's 8-bit code page; what it sends back is shown in UTF-8.
std::string Wire(const QString& text) { return Utf8ToCp1252(text.toStdString()); }

// The system's monospaced font, used for fields that hold frames and answers.
QFont FixedFont() { return QFontDatabase::systemFont(QFontDatabase::FixedFont); }

QPushButton* Button(const char* name, const char* caption) {
  auto* b = new QPushButton(Q(caption));
  b->setObjectName(name);
  return b;
}

// A maxLength of 0 keeps Qt's default limit; fixed picks the monospaced font.
QLineEdit* Field(const char* name, int maxLength = 0, bool fixed = false) {
  auto* e = new QLineEdit;
  e->setObjectName(name);
  if (maxLength > 0) e->setMaxLength(maxLength);
  if (fixed) e->setFont(FixedFont());
  return e;
}

// Answer fields are written by the engine only; the user may still select and copy them.
QLineEdit* AnswerField(const char* name) {
  QLineEdit* e = Field(name, 0, true);
  e->setReadOnly(true);
  return e;
}

// Nozzle selectors run from 0 to maximum (99 unless given) and start at 0.
QSpinBox* NozzleBox(const char* name, int maximum = 99) {
  auto* s = new QSpinBox;
  s->setObjectName(name);
  s->setRange(0, maximum);
  s->setValue(0);
  return s;
}

// A section of the right-hand column: its title bar opens and closes the body below it.
QWidget* Section(const char* name, const char* title, QWidget* body, bool enabled = true) {
  // Object names are the section name with the Pnl_, Sec_ and Body_ prefixes, so "Preset" gives
  // Pnl_Preset, Sec_Preset and Body_Preset.
  auto* section = new QWidget;
  section->setObjectName(QString("Pnl_") + name);
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QToolButton;
  header->setObjectName(QString("Sec_") + name);
  header->setText(Q(title));
  header->setCheckable(true);
  // Every section starts closed, and its body stays hidden until the header is toggled.
  header->setChecked(false);
  header->setArrowType(Qt::RightArrow);
  header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  QFont bold = header->font();
  bold.setBold(true);
  header->setFont(bold);
  // A disabled section disables both header and body, so it can neither be opened nor used.
  header->setEnabled(enabled);

  auto* frame = new QFrame;
  frame->setObjectName(QString("Body_") + name);
  frame->setFrameShape(QFrame::StyledPanel);
  auto* inner = new QVBoxLayout(frame);
  inner->setContentsMargins(6, 6, 6, 6);
  inner->addWidget(body);
  frame->setVisible(false);
  frame->setEnabled(enabled);

  // The arrow follows the open state: it points right when closed and down when open.
  QObject::connect(header, &QToolButton::toggled, frame, [header, frame](bool open) {
    header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    frame->setVisible(open);
  });
  column->addWidget(header);
  column->addWidget(frame);
  return section;
}

QFormLayout* Form(QWidget* body) {
  auto* form = new QFormLayout(body);
  form->setContentsMargins(0, 0, 0, 0);
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
  return form;
}

// A row of buttons, right-aligned under the fields they act on.
QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> buttons) {
  // The leading stretch pushes the buttons to the right edge.
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (QWidget* b : buttons) row->addWidget(b);
  return row;
}

}  // namespace

TFrm_Terminal::TFrm_Terminal(ConsoleApp& app, QWidget* parent)
    : QWidget(parent), app_(app), console_(app.console()) {
  setObjectName("TFrm_Terminal");
  setWindowTitle("Terminal");

  // Left: the black bar with the pause warning, above the log.
  auto* bar = new QFrame;
  bar->setObjectName("Pnl_WarningBar");
  bar->setAutoFillBackground(true);
  QPalette black = bar->palette();
  black.setColor(QPalette::Window, Qt::black);
  bar->setPalette(black);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(8, 3, 8, 3);
  auto* warning = new QFrame;
  warning->setObjectName("GB_Warning");
  auto* warningRow = new QHBoxLayout(warning);
  warningRow->setContentsMargins(0, 0, 0, 0);
  auto* warningText = new QLabel(Q("AVISO: A comunicação está pausada..."));
  warningText->setObjectName("Lbl_Warning");
  QPalette red = warningText->palette();
  red.setColor(QPalette::WindowText, QColor(255, 40, 40));
  warningText->setPalette(red);
  QFont boldFont = warningText->font();
  boldFont.setBold(true);
  warningText->setFont(boldFont);
  warningRow->addWidget(warningText);
  warning->setVisible(false);  // shown (blinking) only while the engine is paused
  barRow->addWidget(warning);
  barRow->addStretch();
  // The height is fixed from the label's own size, so the bar keeps its height while the warning
  // is hidden.
  bar->setFixedHeight(warningText->sizeHint().height() + 8);

  log_ = new TrafficLogView;
  auto* left = new QVBoxLayout;
  left->setSpacing(0);
  left->addWidget(bar);
  // Stretch factor 1 gives the log all spare height.
  left->addWidget(log_, 1);

  // Right: the sections, all closed, then the box the wireless engine consults.
  auto* sections = new QWidget;
  sections->setObjectName("Pnl_Sections");
  auto* column = new QVBoxLayout(sections);
  column->setContentsMargins(4, 4, 4, 4);
  column->setSpacing(3);
  // Each name here becomes the Pnl_, Sec_ and Body_ object names of its section; only the CBC
  // section is built disabled.
  column->addWidget(Section("ManualCom", "Comando manual", buildManualSection()));
  column->addWidget(Section("Calendar", "Ajuste de calendário", buildCalendarSection()));
  column->addWidget(Section("Mult", "Fator multiplicador", buildNozzleValueSection(false)));
  column->addWidget(Section("Tot", "Totalizadores", buildNozzleValueSection(true)));
  column->addWidget(Section("Cbc", "Comando CBC", buildCbcSection(), false));
  column->addWidget(Section("Preset", "Comando PRESET", buildPresetSection()));
  column->addWidget(Section("Interval", "Intervalo de comandos", buildIntervalSection()));
  column->addWidget(Section("Advanced", "Modo Avançado", buildAdvancedSection()));
  column->addWidget(Section("Protocol", "Comunicação Protocolo", buildProtocolSection()));
  auto* ignoreKvl = new QCheckBox("Ignorar KVL");
  ignoreKvl->setObjectName("CK_IgnoreKvl");
  ignoreKvl->setChecked(false);
  // The console setting is reset to match the unchecked box each time the window is built.
  console_.ui.ignoreKvl = false;
  connect(ignoreKvl, &QCheckBox::toggled, this, [this](bool on) { console_.ui.ignoreKvl = on; });
  column->addSpacing(6);
  column->addWidget(ignoreKvl);
  column->addStretch();

  auto* scroll = new QScrollArea;
  scroll->setObjectName("SB_Sections");
  scroll->setWidget(sections);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFrameShape(QFrame::NoFrame);
  // The column keeps a fixed width with no horizontal scroll bar, so open sections only make it
  // scroll vertically.
  scroll->setFixedWidth(330);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  // The left side takes all the width that the 330-pixel column leaves.
  layout->addLayout(left, 1);
  layout->addWidget(scroll);
  resize(1000, 640);

  // Only changes to this window's record trigger a redraw.
  connect(&app_.events(), &ModelEvents::windowChanged, this, [this](WindowId id) {
    if (id == kWindow) draw();
  });
  // Applies the model's current state once, before any change event arrives.
  draw();
}

QWidget* TFrm_Terminal::buildManualSection() {
  auto* body = new QWidget;
  auto* form = Form(body);
  manualCommand_ = new QComboBox;
  manualCommand_->setObjectName("CB_ManualCom");
  // Items are added in list order, codes 00 to 38 and then 48; sendListCommand passes the selected
  // item's whole text.
  for (const char* item : kManualCommands) manualCommand_->addItem(Q(item));
  // The column is narrow: the box shows the start of an item, its list the whole items.
  manualCommand_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  manualCommand_->setMinimumContentsLength(20);
  // The drop-down list is as wide as its longest item plus 24 pixels, so no item is cut off there.
  manualCommand_->view()->setMinimumWidth(manualCommand_->view()->sizeHintForColumn(0) + 24);
  form->addRow(manualCommand_);
  manualParameters_ = Field("Edt_ManualPar", 0, true);
  form->addRow(Q("Parâmetros"), manualParameters_);
  QPushButton* send = Button("Btn_ManualSend", "Envia");
  connect(send, &QPushButton::clicked, this, &TFrm_Terminal::sendListCommand);
  form->addRow(ButtonRow({send}));
  // The answer field is not stored in a member: its text is set through the model as
  // "Edt_ManualRx".
  form->addRow(AnswerField("Edt_ManualRx"));
  return body;
}

QWidget* TFrm_Terminal::buildCalendarSection() {
  auto* body = new QWidget;
  auto* form = Form(body);
  QPushButton* sync = Button("Btn_ClockSync", "Sincroniza");
  QPushButton* read = Button("Btn_ClockRead", "Leitura");
  connect(sync, &QPushButton::clicked, this, &TFrm_Terminal::synchroniseClock);
  connect(read, &QPushButton::clicked, this, &TFrm_Terminal::readClock);
  form->addRow(ButtonRow({sync, read}));
  clock_ = AnswerField("Edt_TermClock");
  form->addRow(clock_);
  return body;
}

// One builder serves both sections. The flag picks the object names and which pair of members
// keeps the nozzle and value widgets that writeNozzleValue reads.
QWidget* TFrm_Terminal::buildNozzleValueSection(bool totalizer) {
  auto* body = new QWidget;
  auto* form = Form(body);
  QSpinBox* nozzle = NozzleBox(totalizer ? "SE_TermTot" : "SE_TermBeakMult");
  // Holds ten characters at most, as the caption says.
  QLineEdit* value = Field(totalizer ? "Edt_ValueTot" : "Edt_TermValueMult", 10, true);
  // The socket's status texts reach the user through the totalizers' value caption.
  auto* valueCaption = new QLabel("Valor (10)");
  if (totalizer) valueCaption->setObjectName("Label7");
  form->addRow("Bico", nozzle);
  form->addRow(valueCaption, value);
  QPushButton* write = Button(totalizer ? "Btn_TotWrite" : "Btn_MultWrite", "Gravar");
  connect(write, &QPushButton::clicked, this, [this, totalizer] { writeNozzleValue(totalizer); });
  form->addRow(ButtonRow({write}));
  (totalizer ? totalNozzle_ : factorNozzle_) = nozzle;
  (totalizer ? totalValue_ : factorValue_) = value;
  return body;
}

QWidget* TFrm_Terminal::buildCbcSection() {
  auto* body = new QWidget;
  auto* form = Form(body);
  QPushButton* send = Button("Btn_Cbc", "Envia");
  send->setEnabled(false);  // the section is kept for its place; it sends nothing
  form->addRow(ButtonRow({send}));
  return body;
}

QWidget* TFrm_Terminal::buildPresetSection() {
  auto* body = new QWidget;
  auto* form = Form(body);
  presetNozzle_ = NozzleBox("SE_Preset");
  // Holds six characters at most, matching the caption.
  presetValue_ = Field("Edt_Preset", 6, true);
  form->addRow("Bico", presetNozzle_);
  form->addRow("Valor (6 caracteres)", presetValue_);
  auto* total = new QRadioButton(Q("Total à pagar"));
  total->setObjectName("RB_PresetTotal");
  // Only the volume button is kept, because sendPreset reads just its state; total is the default
  // choice.
  total->setChecked(true);
  presetVolume_ = new QRadioButton("Volume");
  presetVolume_->setObjectName("RB_PresetVolume");
  auto* kind = new QHBoxLayout;
  kind->addWidget(total);
  kind->addWidget(presetVolume_);
  kind->addStretch();
  form->addRow("Tipo", kind);
  // The position runs from 0 to 9.
  presetPosition_ = NozzleBox("SE_PresetPos", 9);
  form->addRow(Q("Posição :"), presetPosition_);
  QPushButton* send = Button("Btn_PresetSend", "Envia");
  connect(send, &QPushButton::clicked, this, &TFrm_Terminal::sendPreset);
  form->addRow(ButtonRow({send}));
  form->addRow(AnswerField("Edt_PresetRx"));
  return body;
}

QWidget* TFrm_Terminal::buildIntervalSection() {
  auto* body = new QWidget;
  auto* grid = new QGridLayout(body);
  grid->setContentsMargins(0, 0, 0, 0);
  interval_ = new QSlider(Qt::Horizontal);
  interval_->setObjectName("TrackBar1");
  // The range is 10 to 5000 ms, matching the end labels; the start position comes from the
  // console's stored slider value.
  interval_->setRange(10, 5000);
  interval_->setValue(console_.ui.idleIntervalSlider);
  interval_->setSingleStep(10);
  interval_->setPageStep(250);
  interval_->setTickPosition(QSlider::TicksBelow);
  interval_->setTickInterval(500);
  grid->addWidget(interval_, 0, 0, 1, 3);
  auto* low = new QLabel("10 ms");
  auto* high = new QLabel("5 s");
  high->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The speed label starts with the same text that intervalChanged writes later.
  speed_ = new QLabel(QString::fromStdString(
      IdleIntervalLabel(interval_->value(), console_.settings.decimalSeparator)));
  speed_->setObjectName("Lbl_TermSpeed");
  speed_->setAlignment(Qt::AlignCenter);
  grid->addWidget(low, 1, 0);
  grid->addWidget(speed_, 1, 1);
  grid->addWidget(high, 1, 2);
  connect(interval_, &QSlider::valueChanged, this, &TFrm_Terminal::intervalChanged);

  QPushButton* debug = Button("Btn_DebugTerminal", "Depurar terminal");
  // Starts with the pause caption, which means the engine is running.
  playPause_ = Button("Btn_PlayPause", kPause);
  QPushButton* clear = Button("Btn_ClearTerminal", "Limpar Terminal");
  connect(debug, &QPushButton::clicked, this, &TFrm_Terminal::debugCopy);
  connect(playPause_, &QPushButton::clicked, this, &TFrm_Terminal::playPause);
  connect(clear, &QPushButton::clicked, this, &TFrm_Terminal::clearLog);
  grid->addWidget(debug, 2, 0, 1, 3);
  grid->addWidget(playPause_, 3, 0, 1, 3);
  grid->addWidget(clear, 4, 0, 1, 3);
  return body;
}

QWidget* TFrm_Terminal::buildAdvancedSection() {
  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  accessCode_ = Field("Edt_Terminal");
  // The code is hidden while typed, and both the button and Enter try it.
  accessCode_->setEchoMode(QLineEdit::Password);
  QPushButton* unlock = Button("Btn_Unlock", "Liberar");
  connect(unlock, &QPushButton::clicked, this, &TFrm_Terminal::unlockDebugView);
  connect(accessCode_, &QLineEdit::returnPressed, this, &TFrm_Terminal::unlockDebugView);
  row->addWidget(accessCode_, 1);
  row->addWidget(unlock);
  return body;
}

QWidget* TFrm_Terminal::buildProtocolSection() {
  auto* body = new QWidget;
  auto* form = Form(body);
  protocolCommand_ = Field("Edt_CommandProtocol", 0, true);
  form->addRow("Comando", protocolCommand_);
  addChecksum_ = new QCheckBox("Calcular checksum");
  addChecksum_->setObjectName("CK_Checksum");
  completeCommand_ = new QCheckBox("Completar comando");
  completeCommand_->setObjectName("CK_CompleteCommand");
  form->addRow(addChecksum_);
  form->addRow(completeCommand_);
  QPushButton* send = Button("Btn_SendCommandProtocol", "Enviar");
  connect(send, &QPushButton::clicked, this, &TFrm_Terminal::sendRawCommand);
  form->addRow(ButtonRow({send}));
  form->addRow("Resposta", AnswerField("Edt_AnswerCommandProtocol"));
  return body;
}

// Each handler below writes into the model and then calls this, so its changes appear only through
// it.
void TFrm_Terminal::draw() { ApplyControls(this, console_.model.window(kWindow)); }

void TFrm_Terminal::sendRawCommand() {
  // The typed text is converted to the device's code page first, and the checkbox decides whether
  // CompleteRawCommand adds a checksum.
  const std::string frame = CompleteRawCommand(Wire(protocolCommand_->text()), addChecksum_->isChecked());
  const Prepared p = PrepareRawCommand(console_, frame);
  // A refused command leaves the field and both checkboxes as they are and shows the refusal in a
  // message window.
  if (!p.requested) {
    ShowMessageWindow(console_, "Erro Envio Comando", p.refusal, 3000, true, MessageAction::None,
                      "0", MessageAction::CloseMessage, "Ok", 1);
    return;
  }
  // With "Completar comando" ticked, the field shows the frame as prepared, converted back to
  // UTF-8.
  if (completeCommand_->isChecked()) {
    protocolCommand_->setText(QString::fromStdString(Cp1252ToUtf8(frame)));
  }
  // Both options apply to a single accepted send.
  addChecksum_->setChecked(false);
  completeCommand_->setChecked(false);
  SetText(console_, kWindow, "Edt_ManualRx", "");
  draw();
}

void TFrm_Terminal::sendListCommand() {
  const Prepared p = PrepareListCommand(console_, manualCommand_->currentText().toStdString(),
                                        Wire(manualParameters_->text()));
  // A refused list command changes nothing on screen.
  if (!p.requested) return;
  // The previous answer is cleared, so the field shows only the answer to this command.
  SetText(console_, kWindow, "Edt_ManualRx", "");
  draw();
}

// Prepares a calendar command from the console clock's local time.
void TFrm_Terminal::synchroniseClock() { PrepareCalendar(console_, console_.clock.localTime()); }

void TFrm_Terminal::readClock() {
  // The clock as the information window of the connected model shows it.
  const bool pellion = console_.ZMR.modelText == "Pel";
  // The connected model's text picks which of the two information windows to read.
  const WindowId info = pellion ? WindowId::InfoPellion : WindowId::Info;
  auto shown = [&](const char* name) {
    return Control(console_, info, name).text.value_or("??");
  };
  const std::string date = shown(pellion ? "lbl_AutoDatePellion" : "lbl_AutoDate");
  const std::string hour = shown(pellion ? "lbl_AutoHourPellion" : "lbl_AutoHour");
  clock_->setText(QString::fromStdString(date + " --- " + hour));
}

void TFrm_Terminal::writeNozzleValue(bool totalizer) {
  const QSpinBox* nozzle = totalizer ? totalNozzle_ : factorNozzle_;
  const QLineEdit* value = totalizer ? totalValue_ : factorValue_;
  // The nozzle goes as plain decimal text with no padding, so nozzle 7 gives "7"; the value text
  // is converted to the device's code page.
  PrepareNozzleValue(console_, totalizer, std::to_string(nozzle->value()), Wire(value->text()));
}

void TFrm_Terminal::sendPreset() {
  // The volume button's state picks volume over total; nozzle and position go as decimal text.
  PreparePreset(console_, std::to_string(presetNozzle_->value()), Wire(presetValue_->text()),
                presetVolume_->isChecked(), std::to_string(presetPosition_->value()));
}

void TFrm_Terminal::intervalChanged(int ms) {
  // SetIdleInterval receives the new slider value in milliseconds.
  SetIdleInterval(console_, ms);
  // The model keeps the position, so a later write of the connect buttons is seen as a change.
  SetValue(console_, kWindow, "TrackBar1", ms);
  speed_->setText(
      QString::fromStdString(IdleIntervalLabel(ms, console_.settings.decimalSeparator)));
}

void TFrm_Terminal::playPause() {
  // If kResume is shown the engine is paused, so a click restarts the state machine timer; if
  // kPause is shown it is running, so a click stops the timer.
  const bool resume = playPause_->text() == kResume;
  if (resume) {
    app_.timers().start(TimerId::StateMachine);
  } else {
    app_.timers().stop(TimerId::StateMachine);
  }
  // The new caption is written through the model and appears with draw: after the first click on a
  // fresh window, the button reads kResume.
  SetText(console_, kWindow, "Btn_PlayPause", resume ? kPause : kResume);
  draw();
}

// A snapshot of the log in a window of its own, to read while the log goes on. Everything runs on
// this thread, so the copy is whole without holding the engine.
void TFrm_Terminal::debugCopy() {
  // A separate top-level window, owned by the terminal and freed when it is closed.
  auto* window = new QWidget(this, Qt::Window);
  window->setObjectName("TFrm_TerminalCopy");
  window->setWindowTitle("Terminal");
  window->setAttribute(Qt::WA_DeleteOnClose);
  auto* view = new QPlainTextEdit;
  view->setObjectName("RE_TerminalCopy");
  view->setReadOnly(true);
  view->setUndoRedoEnabled(false);
  view->setLineWrapMode(QPlainTextEdit::NoWrap);
  view->setFont(log_->font());
  view->setPalette(log_->palette());
  view->setTabStopDistance(log_->tabStopDistance());
  // The clone is parented to the view, so it goes away with the copy window.
  QTextDocument* copy = log_->document()->clone(view);
  // QPlainTextEdit needs a QPlainTextDocumentLayout on its document, and the clone is given one
  // here before being set.
  copy->setDocumentLayout(new QPlainTextDocumentLayout(copy));
  view->setDocument(copy);
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view);
  window->resize(800, 500);
  window->show();
}

// Clears only the on-screen log view.
void TFrm_Terminal::clearLog() { log_->clear(); }

void TFrm_Terminal::unlockDebugView() {
  // The expected access code is read from the application settings.
  QString code = QSettings().value(kDebugAccessCodeKey).toString();
  // An empty setting must not let an empty field unlock the debug view.
  if (code.isEmpty()) code = kDefaultDebugAccessCode;
  // ToggleDebugView gets both the typed code and the expected one.
  ToggleDebugView(console_, accessCode_->text().toStdString(), code.toStdString());
}

void TFrm_Terminal::closeEvent(QCloseEvent* event) {
  // The terminal lives as long as the program: closing only hides it.
  event->ignore();
  // When the window registry holds this window, hiding goes through the registry so its shown
  // state follows; otherwise the window is simply hidden.
  if (app_.windows().window(kWindow) == this) {
    app_.windows().showWindow(kWindow, false);
  } else {
    hide();
  }
}

}  // namespace zmr
