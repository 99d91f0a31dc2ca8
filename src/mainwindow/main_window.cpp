/*
 * The main window TForm1 builds the menus, the toolbar, the nozzle popups, the MDI work area, the
 * nozzle status panel with its legend, the live-view grid and the footer, then draws all of them
 * from the console's model. Every menu item, submenu and toolbar action is registered by object
 * name in commands_, so command(), connectCommands() and applyMenuMode() find them by name;
 * connectCommands() must therefore run after buildMenus(). Model changes reach onModelChanged(),
 * which redraws only the section named. The nozzle cells' labels are filtered by this window:
 * hovering selects a cell element and a left click on some elements opens the nozzle or card
 * popup, whose look and outcome the engine decides.
 */
#include "mainwindow/main_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/console_app.h"
#include "engine/access_mode.h"
#include "engine/console.h"
#include "engine/cp1252.h"
#include "engine/device_model.h"
#include "engine/text_format.h"
#include "engine/model_writer.h"
#include "engine/prepared_commands.h"
#include "link/connect_procedure.h"
#include "link/frame.h"
#include "mainwindow/main_window_logic.h"
#include "mainwindow/model_binding.h"
#include "mainwindow/picture_label.h"
#include "resources/pictures.h"

namespace zmr {
namespace {

// Background of each nozzle cell, background of the panel behind the grid, and the text colour of
// a cell's small value line.
const QColor kCellGrey(196, 196, 196);
const QColor kPanelDark(48, 48, 48);
const QColor kValueGrey(60, 60, 60);

// Plain widgets do not paint their background by default, so auto-fill is switched on; otherwise
// the Window colour set in the palette would never be drawn.
void Fill(QWidget* w, const QColor& colour) {
  w->setAutoFillBackground(true);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, colour);
  w->setPalette(p);
}

// Sets both the label and the button text roles, so the same call colours a QLabel and a
// QToolButton such as the collapse arrows.
void SetTextColour(QWidget* w, const QColor& colour) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, colour);
  p.setColor(QPalette::ButtonText, colour);
  w->setPalette(p);
}

// fromStdString reads the bytes as UTF-8, so every std::string passed here must already be UTF-8
// (the certificate text is converted from Windows-1252 first).
QString Q(const std::string& text) { return QString::fromStdString(text); }

// One nozzle cell. The marks and the number follow the cell's size, so the panel reads as well on
// a full-HD screen as at the window's minimum size.
class NozzleCell final : public QFrame {
 public:
  using QFrame::QFrame;
  QLabel* number = nullptr;
  std::array<PictureLabel*, 3> marks{};

 protected:
  // Marks and number scale with the cell and stay within fixed bounds. A 100×80 cell gives marks
  // of clamp(min(16, 20), 10, 20) = 16 px and a number of clamp(80/5, 11, 17) = 16 px; a 40×40
  // cell gives the lower bounds, 10 px marks and an 11 px number. number and all three marks must
  // be assigned before the cell receives its first resize event, which buildCell does.
  void resizeEvent(QResizeEvent* event) override {
    QFrame::resizeEvent(event);
    const int h = height();
    const int w = width();
    const int mark = std::clamp(std::min(h / 5, w / 5), 10, 20);
    for (PictureLabel* m : marks) m->setFixedSize(mark, mark);
    QFont f = number->font();
    f.setPixelSize(std::clamp(std::min(h, w) / 5, 11, 17));
    number->setFont(f);
  }
};

// Two toolbar pictures that the console's own art has no picture for, drawn at the icon's size.
QIcon TerminalIcon(int side) {
  // The pixmap starts transparent so only the drawn screen and prompt show on the toolbar. At the
  // toolbar's side of 28 the screen is inset to about 1.7, 3.9, 24.6 × 20.2 px, with a pen of 1.75
  // px and an 11 px font (28 * 2 / 5 in integer arithmetic).
  QPixmap pixmap(side, side);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF screen(side * 0.06, side * 0.14, side * 0.88, side * 0.72);
  p.setPen(QPen(QColor(70, 70, 70), side / 16.0));
  p.setBrush(QColor(33, 33, 33));
  p.drawRoundedRect(screen, side * 0.1, side * 0.1);
  QFont f("monospace");
  f.setBold(true);
  f.setPixelSize(side * 2 / 5);
  p.setFont(f);
  p.setPen(QColor(90, 220, 110));
  p.drawText(screen.adjusted(side * 0.12, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, ">_");
  return QIcon(pixmap);
}

// Three circles and a rounded base overlap; simplified() merges the intersecting subpaths, so the
// outline is stroked once around the whole cloud rather than along each shape's edge inside it.
QIcon CloudIcon(int side) {
  QPixmap pixmap(side, side);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = side;
  QPainterPath cloud;
  cloud.addEllipse(QRectF(s * 0.08, s * 0.42, s * 0.36, s * 0.36));
  cloud.addEllipse(QRectF(s * 0.26, s * 0.2, s * 0.46, s * 0.46));
  cloud.addEllipse(QRectF(s * 0.56, s * 0.38, s * 0.36, s * 0.36));
  cloud.addRoundedRect(QRectF(s * 0.26, s * 0.5, s * 0.5, s * 0.28), s * 0.05, s * 0.05);
  p.setPen(QPen(QColor(13, 71, 161), s / 16.0));
  p.setBrush(QColor(30, 136, 229));
  p.drawPath(cloud.simplified());
  return QIcon(pixmap);
}

// The toolbar, in its order on screen.
struct ToolDef {
  // The button's object name and the key under which its action is stored in commands_.
  const char* name;
  const char* caption;
  // An empty hint makes the tooltip fall back to the caption.
  const char* hint;
  const char* picture;  // one of the console's pictures, or empty for a standard icon
  // Used only when picture is empty and the button is neither ToolButton2 nor ToolButton13, which
  // get the drawn terminal and cloud icons instead.
  QStyle::StandardPixmap standard;
};
// Entries with no console picture and no standard pixmap are the two whose icons are drawn by
// TerminalIcon and CloudIcon.
const ToolDef kTools[] = {
    {"ToolButton1", "Abastecimentos", "Leitura de abastecimentos armazenados", "SABAST", {}},
    {"ToolButton5", "Informações", "Dados de versão do equipamento", "imgInformation", {}},
    {"ToolButton10", "Firmware", "", "IMGDVC", {}},
    {"ToolButton3", "Arquivos", "Download de arquivos de dados", "", QStyle::SP_DirIcon},
    {"ToolButton8", "Identificadores", "Manipulação de identificadores", "IMGCARD", {}},
    {"ToolButton4", "Diagnósticos", "Diagnóstico da instalação", "IMGDIAGFREE", {}},
    {"ToolButton2", "Terminal", "Terminal de comandos", "", {}},
    {"ToolButton6", "Wireless", "", "IMGWIFI", {}},
    {"ToolButton7", "Configuração", "", "IMGDIAGCONF", {}},
    {"ToolButton9", "Visualização", "", "", QStyle::SP_FileDialogDetailedView},
    {"ToolButton13", "Linquaris", "", "", {}},
    {"ToolButton11", "Downloads", "", "", QStyle::SP_ArrowDown},
    {"ToolButton12", "Atualização", "", "", QStyle::SP_BrowserReload},
};

// The legend below the grid, in its order.
const std::pair<const char*, const char*> kLegend[] = {
    {"SABAST", "Abastecendo"}, {"SBLOQ", "Bloqueado"}, {"SLIVRE", "Livre"},   {"SFAIL", "Falha"},
    {"SPRONTO", "Pronto"},     {"SFINAL", "Concluiu"}, {"SESPERA", "Espera"},
};

}  // namespace

// Builds every part before the first draw; the drawing calls at the end rely on all widgets and
// registered commands existing.
TForm1::TForm1(ConsoleApp& app, QWidget* parent)
    : QMainWindow(parent), app_(app), console_(app.console()) {
  setObjectName("TForm1");
  setMinimumSize(1010, 785);
  resize(1280, 950);

  // What the window's creation gives the model: the menus in their disconnected state, the cells'
  // first look and the plain title (unless a console already running gave them).
  ResetToDisconnected(console_);
  // An empty hint on the first nozzle is taken as cells never set up; cells left by a console
  // already running are kept as they are.
  if (console_.model.BEAK[0].hint.empty()) ResetNozzleCells(console_);
  if (console_.model.title.empty())
    SetTitle(console_, MainTitle(Access::None, ConnectionKind::None));

  // These callbacks are members, and the certificate commands and refusal messages go through
  // them. The file filter depends on the device's model text at the moment the dialog opens.
  chooseCertificateFile = [this] {
    return QFileDialog::getOpenFileName(this, QString(), QString(),
                                        Q(CertificateFileFilter(console_.ZMR.modelText)));
  };
  showMessage = [this](const QString& text) { QMessageBox::information(this, "ZMRConsole", text); };
  showError = [this](const QString& title, const QString& text) {
    QMessageBox::critical(this, title, text);
  };

  // connectCommands() looks actions up by name, so it must follow buildMenus(); applyMenuMode() at
  // the end likewise needs every command registered.
  buildMenus();
  buildToolBar();
  buildNozzlePopups();
  connectCommands();

  auto* central = new QWidget(this);
  central->setObjectName("Pl_Central");
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* body = new QHBoxLayout();
  body->setSpacing(0);
  mdi_ = new QMdiArea(central);
  mdi_->setObjectName("MdiArea1");
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  body->addWidget(mdi_, 1);
  body->addWidget(buildViewPanel());
  // The work area gets the larger share; the nozzle panel keeps enough to read every cell.
  column->addLayout(body, 3);
  column->addWidget(buildStatusPanel(), 2);

  // The thin black bar shown instead of the status panel when it is collapsed; its up arrow or a
  // double-click on it brings the panel back.
  statusCollapsed_ = new QFrame(central);
  statusCollapsed_->setObjectName("Pl_StatusCollapsed");
  Fill(statusCollapsed_, Qt::black);
  statusCollapsed_->setFixedHeight(14);
  auto* thin = new QHBoxLayout(statusCollapsed_);
  thin->setContentsMargins(4, 0, 4, 0);
  thin->addStretch(1);
  auto* up = new QToolButton(statusCollapsed_);
  up->setObjectName("Btn_StatusShow");
  up->setArrowType(Qt::UpArrow);
  up->setAutoRaise(true);
  up->setFixedSize(14, 12);
  SetTextColour(up, Qt::white);
  thin->addWidget(up);
  connect(up, &QToolButton::clicked, this, [this] { setStatusCollapsed(false); });
  // The filter turns a double-click on this bar into an expand (see eventFilter).
  statusCollapsed_->installEventFilter(this);
  statusCollapsed_->hide();
  column->addWidget(statusCollapsed_);
  column->addWidget(buildFooter());
  setCentralWidget(central);
  // Work windows are opened inside this MDI area.
  app_.windows().setMdiArea(mdi_);

  connect(&app_.events(), &ModelEvents::changed, this, &TForm1::onModelChanged);
  // Controls the engine writes by name, as it does for every window.
  connect(&app_.events(), &ModelEvents::windowChanged, this, [this](WindowId id) {
    // Only changes to the main window's own controls are applied here; other windows handle their
    // own ids.
    if (id == WindowId::Main) ApplyControls(this, console_.model.window(WindowId::Main));
  });
  // Nothing signals the state set up above, so everything is drawn once from the model here.
  for (int i = 0; i < kNozzleCount; ++i) drawCell(i);
  for (int r = 0; r < kViewRows; ++r) drawViewRow(r);
  drawFooter();
  drawTitle();
  applyMenuMode();
}

// An unregistered name gives nullptr; applyMenuMode skips those, while callers that connect to the
// result need the name registered beforehand.
QAction* TForm1::command(const std::string& name) const {
  const auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : it->second;
}

// --- Menus and toolbar --------------------------------------------------------------------------

QAction* TForm1::addCommand(QMenu* menu, const char* name, const QString& caption) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(name);
  // Names are map keys: registering a name again replaces the earlier action under that key.
  commands_[name] = action;
  return action;
}

QMenu* TForm1::addMenu(QMenu* parent, const char* name, const QString& caption) {
  // A null parent puts the menu on the menu bar, otherwise it becomes a submenu.
  QMenu* menu = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
  menu->setObjectName(name);
  menu->menuAction()->setObjectName(name);
  menu->setToolTipsVisible(true);
  // The menu's own action is registered, so enabling or disabling it by name in applyMenuMode
  // greys out the whole submenu.
  commands_[name] = menu->menuAction();
  return menu;
}

void TForm1::buildMenus() {
  menuBar()->setObjectName("MainMenu1");

  QMenu* start = addMenu(nullptr, "Mnu_Iniciar", "Iniciar");
  connect(addCommand(start, "Mnu_Desconectar", "Desconectar"), &QAction::triggered, this,
          [this] { Disconnect(console_); });
  connect(addCommand(start, "Mnu_ConectarEthernet", "Conectar Ethernet"), &QAction::triggered, this,
          [this] {
            // The flag chooses the link: false for Ethernet, true for RS-232. With no handler set,
            // the item does nothing.
            if (onOpenConnection) onOpenConnection(false);
          });
  connect(addCommand(start, "Mnu_ConectarRS232", "Conectar RS-232"), &QAction::triggered, this,
          [this] {
            if (onOpenConnection) onOpenConnection(true);
          });

  // What the certificate, protocol, shutdown, network, pointer, configuration and activation
  // commands do is wired in connectCommands().
  QMenu* certificate = addMenu(nullptr, "Mnu_Certificado", "Certificado");
  addCommand(certificate, "Mnu_CarregarArquivo", "Carregar de arquivo");
  addCommand(certificate, "Mnu_Logoff", "Logoff");
  addCommand(certificate, "Mnu_Copiar", "Copiar");
  addCommand(certificate, "Mnu_Colar", "Colar");
  addCommand(certificate, "Mnu_Bloquear", "Bloquear");
  addCommand(certificate, "Mnu_Desbloquear", "Desbloquear");

  // The protocol items are told apart by a tag, as the device's protocol numbers go.
  QMenu* protocol = addMenu(nullptr, "Mnu_Protocolo", "Protocolo");
  // The tag, not the caption, is what PrepareEmulation receives; for the CPI item the two differ.
  addCommand(protocol, "Mnu_ProtQuenvaltor", "Quenvaltor")->setData("Quenvaltor");
  addCommand(protocol, "Mnu_ProtCBC", "CBC")->setData("CBC");
  addCommand(protocol, "Mnu_ProtCPI", "CPI")->setData("PAM");
  addCommand(protocol, "Mnu_ProtDesativar", "Desativar")->setData("Desativar");
  addCommand(protocol, "Mnu_ProtAjuda", "Ajuda");

  QMenu* shutdown = addMenu(nullptr, "Mnu_Desligamento", "Desligamento");
  addCommand(shutdown, "Mnu_DesligarEquipamento", "Desligar equipamento");
  addCommand(shutdown, "Mnu_ReiniciarEquipamento", "Reiniciar equipamento");
  QMenu* key = addMenu(shutdown, "Mnu_Tecla", "Tecla");
  addCommand(key, "Mnu_PermitirDesligamento", "Permitir desligamento");
  addCommand(key, "Mnu_NaoPermitirDesligamento", "Não permitir desligamento");

  QMenu* network = addMenu(nullptr, "Mnu_Rede", "Rede");
  addCommand(network, "Mnu_AlterarIp", "Alterar Ip");
  // Hidden items are still registered, so connectCommands can wire them and the enable table can
  // reach them.
  addCommand(network, "Mnu_RedeConfiguracoes", "Configurações")->setVisible(false);
  addCommand(network, "Mnu_ServidorRemoto", "Servidor Remoto")->setVisible(false);

  // Each item opens its window as the toolbar button of the same name does.
  QMenu* windows = addMenu(nullptr, "Mnu_Janelas", "Janelas");
  // windowItems and windowNames are matched by index, so both must keep the same length and order.
  const std::pair<const char*, WindowId> windowItems[] = {
      {"Abastecimentos", WindowId::Fuelings},
      {"Terminal", WindowId::Terminal},
      {"Diagnósticos", WindowId::Diagnostics},
      {"Arquivos", WindowId::Files},
  };
  const char* windowNames[] = {"Mnu_JanAbastecimentos", "Mnu_JanTerminal", "Mnu_JanDiagnosticos",
                               "Mnu_JanArquivos"};
  for (size_t i = 0; i < std::size(windowItems); ++i) {
    const WindowId id = windowItems[i].second;
    connect(addCommand(windows, windowNames[i], QString::fromUtf8(windowItems[i].first)),
            &QAction::triggered, this, [this, id] { app_.windows().showWorkWindow(id); });
  }

  QMenu* pointers = addMenu(nullptr, "Mnu_Ponteiros", "Ponteiros");
  // The tooltip is shown on hover because addMenu turns tooltips on for every menu it creates.
  addCommand(pointers, "Mnu_Sincronizar", "Sincronizar")
      ->setToolTip(
          "Função permite que apenas novos abastecimentos sejam informados para o Software");
  addCommand(pointers, "Mnu_PonteirosAjuda", "Ajuda");

  QMenu* configuration = addMenu(nullptr, "Mnu_Configuracao", "Configuração");
  addCommand(configuration, "Mnu_Limpar", "Limpar");

  QMenu* activations = addMenu(nullptr, "Mnu_Ativacoes", "Ativações");
  QMenu* meter = addMenu(activations, "Mnu_Medidor", "Medidor");
  addCommand(meter, "Mnu_AtivarReconciliacao", "Ativar Reconciliação Medidor");
  addCommand(meter, "Mnu_DesativarReconciliacao", "Desativar Reconciliação Medidor");
  QMenu* price = addMenu(activations, "Mnu_SelecaoPrecoVtg", "Selecão de Preço VTG");
  addCommand(price, "Mnu_AtivarSelecaoPreco", "Ativar Selecão de Preço VTG");
  addCommand(price, "Mnu_DesativarSelecaoPreco", "Desativar Selecão de Preço VTG");

  // "Sobre" is an action directly on the menu bar rather than a menu, so it is registered by hand.
  QAction* about = menuBar()->addAction("Sobre");
  about->setObjectName("Mnu_Sobre");
  commands_["Mnu_Sobre"] = about;
}

// --- Main menu commands -------------------------------------------------------------------------

void TForm1::connectCommands() {
  // Each name must already be in commands_: command() returns nullptr otherwise, and there is no
  // check before connecting.
  auto on = [this](const char* name, auto handler) {
    connect(command(name), &QAction::triggered, this, handler);
  };
  // A refused command tells the user why, in a plain message.
  auto tell = [this](const Prepared& p) {
    // An empty refusal means the command was accepted and prepared, and nothing is shown.
    if (!p.refusal.empty()) showMessage(Q(p.refusal));
  };

  on("Mnu_CarregarArquivo", [this] { loadCertificateFromFile(); });
  // Only a request flag is set here; the engine acts on it later in its own cycle.
  on("Mnu_Logoff", [this] { console_.ZMR.RequestFlags |= Request::Logoff; });
  on("Mnu_Copiar", [this] { copyCertificate(); });
  on("Mnu_Colar", [this] { pasteCertificate(); });
  on("Mnu_Bloquear", [this] { PrepareCertificateLock(console_, true); });
  on("Mnu_Desbloquear", [this] { PrepareCertificateLock(console_, false); });

  // The four protocol items carry their protocol in the action's data.
  for (const char* name :
       {"Mnu_ProtQuenvaltor", "Mnu_ProtCBC", "Mnu_ProtCPI", "Mnu_ProtDesativar"}) {
    // The item's data is read when the action is triggered, so a changed tag would take effect
    // without rewiring.
    QAction* item = command(name);
    on(name, [this, item, tell] {
      tell(PrepareEmulation(console_, item->data().toString().toStdString()));
    });
  }

  // Each device switch item maps to one DeviceSwitch value, prepared the same way and reported
  // through tell.
  const std::pair<const char*, DeviceSwitch> switches[] = {
      {"Mnu_DesligarEquipamento", DeviceSwitch::Shutdown},
      {"Mnu_ReiniciarEquipamento", DeviceSwitch::Restart},
      {"Mnu_PermitirDesligamento", DeviceSwitch::AllowShutdown},
      {"Mnu_NaoPermitirDesligamento", DeviceSwitch::ForbidShutdown},
      {"Mnu_AtivarReconciliacao", DeviceSwitch::MeterOn},
      {"Mnu_DesativarReconciliacao", DeviceSwitch::MeterOff},
      {"Mnu_AtivarSelecaoPreco", DeviceSwitch::PriceByCardOn},
      {"Mnu_DesativarSelecaoPreco", DeviceSwitch::PriceByCardOff},
  };
  for (const auto& [name, item] : switches) {
    on(name, [this, item, tell] { tell(PrepareDeviceSwitch(console_, item)); });
  }

  on("Mnu_Limpar", [this] { clearConfiguration(); });

  // Windows that open by themselves, without the work windows' link check. Until a window is
  // built, showing it does nothing. "Alterar Ip" has no window of its own yet.
  const std::pair<const char*, WindowId> windows[] = {
      {"Mnu_Sincronizar", WindowId::JumpSupplyPointer},
      {"Mnu_ServidorRemoto", WindowId::RemoteServer},
      {"Mnu_Sobre", WindowId::About},
  };
  // showWindow bypasses the link check that the work windows go through.
  for (const auto& [name, id] : windows) {
    on(name, [this, id] { app_.windows().showWindow(id, true); });
  }
}

void TForm1::loadCertificateFromFile() {
  // With no chooser set, this behaves like a cancelled dialog.
  const QString chosen = chooseCertificateFile ? chooseCertificateFile() : QString();
  if (chosen.isEmpty()) return;  // cancelled
  // The file name goes to the engine in the local 8-bit file-name encoding; a false result leaves
  // the window as it is.
  if (!LoadChosenCertificate(console_, QFile::encodeName(chosen).toStdString())) return;
  // The device is locked to another certificate: its locked face says which one.
  if (!app_.windows().isWindowVisible(WindowId::Certificate)) {
    app_.windows().showWindow(WindowId::Certificate, true);
  }
}

void TForm1::copyCertificate() {
  const std::string text = CertificateClipboardText(console_);
  // An empty text means no valid certificate was found; the clipboard is then left untouched.
  if (text.empty()) {
    showError("Erro ao copiar certificado",
              "Não foi encontrado um certificado válido para copiar para a memória ram do "
              "computador.");
    return;
  }
  // The header travels as the device wrote it (Windows-1252); the rest is ASCII.
  QGuiApplication::clipboard()->setText(Q(Cp1252ToUtf8(text)));
}

void TForm1::pasteCertificate() {
  // The reverse of copy: the clipboard's Unicode text goes as UTF-8 bytes and is then turned into
  // Windows-1252 before the engine parses it.
  const std::string text = Utf8ToCp1252(QGuiApplication::clipboard()->text().toStdString());
  if (!PasteCertificate(console_, text)) {
    showError("Erro ao copiar certificado",
              "Erro, os dados contidos na memória não é um certificado digital válido");
  }
}

void TForm1::clearConfiguration() {
  // Without a UI shell the answer counts as "no" and the configuration is not cleared.
  const bool sure =
      console_.uiShell &&
      console_.uiShell->askYesNo("Confirmação de Limpeza",
                                 "Você realmente deseja 'LIMPAR A CONFIGURAÇÃO' da ZelMarion?");
  if (sure) PrepareClearConfiguration(console_);
}

// --- Nozzle popups ------------------------------------------------------------------------------

void TForm1::buildNozzlePopups() {
  nozzlePopup_ = new QMenu(this);
  nozzlePopup_->setObjectName("Pop_Beak");
  // Like addCommand, but for the popup menus and with UTF-8 captions for the accented texts.
  auto item = [this](QMenu* menu, const char* name, const char* caption) {
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(name);
    commands_[name] = action;
    return action;
  };
  // The action's text is read when it is triggered, so the wireless caption set in openNozzlePopup
  // is what PrepareNozzleItem receives.
  auto prepare = [this](QAction* action, NozzleItem nozzleItem) {
    connect(action, &QAction::triggered, this, [this, action, nozzleItem] {
      const Prepared p = PrepareNozzleItem(console_, nozzleItem, action->text().toStdString());
      if (!p.refusal.empty()) showMessage(Q(p.refusal));
    });
    return action;
  };

  // Disabled so the title reads as a header; openNozzlePopup replaces its text with the clicked
  // nozzle's title.
  nozzleTitle_ = item(nozzlePopup_, "Mnu_BicoTitulo", "===== Bico ?? =====");
  nozzleTitle_->setEnabled(false);
  QMenu* mode = nozzlePopup_->addMenu("Modo");
  mode->setObjectName("Mnu_Modo");
  mode->menuAction()->setObjectName("Mnu_Modo");
  // The mode submenu is registered by name like the menu-bar submenus, so it can be enabled and
  // disabled as one.
  commands_["Mnu_Modo"] = mode->menuAction();
  prepare(item(mode, "Mnu_Livre", "Livre"), NozzleItem::Free);
  prepare(item(mode, "Mnu_Autorizado", "Autorizado"), NozzleItem::Authorized);
  prepare(item(mode, "Mnu_Bloqueado", "Bloqueado"), NozzleItem::Blocked);
  prepare(item(mode, "Mnu_PararAbast", "Parar Abast"), NozzleItem::StopFueling);
  prepare(item(mode, "Mnu_PausarAbast", "Pausar Abast"), NozzleItem::PauseFueling);
  connect(item(nozzlePopup_, "Mnu_Preset", "Preset"), &QAction::triggered, this,
          &TForm1::openPreset);
  QAction* price =
      prepare(item(nozzlePopup_, "Mnu_AlterarPreco", "Alterar Preço"), NozzleItem::Price);
  QAction* invert =
      prepare(item(nozzlePopup_, "Mnu_InverterBicos", "Inverter Bicos"), NozzleItem::Invert);
  nozzlePopup_->addSeparator();
  prepare(item(nozzlePopup_, "Mnu_Informacoes", "Informações"), NozzleItem::Information);
  nozzlePopup_->addSeparator();
  wireless_ =
      prepare(item(nozzlePopup_, "Mnu_Wireless", "Habilitar Wireless"), NozzleItem::Wireless);
  nozzlePopup_->addSeparator();
  QAction* configure =
      prepare(item(nozzlePopup_, "Mnu_ConfigurarSensorVtg", "Configurar Sensor VTG"),
              NozzleItem::ConfigureSensor);
  QAction* unconfigure =
      prepare(item(nozzlePopup_, "Mnu_DesconfigurarSensorVtg", "Desconfigurar Sensor VTG"),
              NozzleItem::UnconfigureSensor);
  nozzlePopup_->addSeparator();
  QAction* remove = prepare(item(nozzlePopup_, "Mnu_DesconfigurarBico", "Desconfigurar Bico"),
                            NozzleItem::UnconfigureNozzle);
  nozzlePopup_->addSeparator();
  prepare(item(nozzlePopup_, "Mnu_HabilitarSensorVtg", "Habilitar Sensor VTG"),
          NozzleItem::SensorOn);
  prepare(item(nozzlePopup_, "Mnu_DesabilitarSensorVtg", "Desabilitar Sensor VTG"),
          NozzleItem::SensorOff);
  // These items are shown or hidden together by each popup opening, according to the look the
  // engine returns.
  editItems_ = {mode->menuAction(), price, invert, wireless_, configure, unconfigure, remove};

  cardPopup_ = new QMenu(this);
  cardPopup_->setObjectName("Pop_Card");
  // The card popup gets its own title, set by the same call as the nozzle popup's title.
  cardTitle_ = item(cardPopup_, "Mnu_CartaoTitulo", "===== Bico ?? =====");
  cardTitle_->setEnabled(false);
  item(cardPopup_, "Mnu_CartaoCopiar", "Copiar Cartão");  // kept for its place; copies nothing
}

// Order matters: a refusal is reported and nothing opens; a click that completed a request (the
// second nozzle of an inversion) opens nothing; the title is set even when the look says not to
// open.
void TForm1::openNozzlePopup(const std::string& controlName, const QPoint& at) {
  Prepared outcome;
  const PopupLook look = OpenNozzlePopup(console_, controlName, outcome);
  if (!outcome.refusal.empty()) {
    showMessage(Q(outcome.refusal));
    return;
  }
  if (outcome.requested) return;  // the click chose the second nozzle of an inversion
  QMenu* popup = look.cardPopup ? cardPopup_ : nozzlePopup_;
  (look.cardPopup ? cardTitle_ : nozzleTitle_)->setText(Q(look.title));
  if (!look.open) return;
  // The wireless item's caption and enabled state, and the edit items' visibility, are set on the
  // nozzle popup's actions even when the card popup is the one shown.
  wireless_->setText(Q(look.wirelessCaption));
  wireless_->setEnabled(look.wirelessEnabled);
  for (QAction* action : editItems_) action->setVisible(look.editItemsVisible);
  // popup() does not block, so the click handler returns while the menu is still open.
  popup->popup(at);
}

// Without a selected nozzle the preset window is not opened.
void TForm1::openPreset() {
  // The preset window takes the nozzle and is shown; the nozzle stays selected for it.
  const std::string& nn = console_.consoleState.selectedNozzle;
  if (nn.empty()) return;
  // The nozzle number is written into the Preset window's label through the model, before the
  // window is shown.
  SetText(console_, WindowId::Preset, "Lbl_BeakNum", nn);
  app_.windows().showWindow(WindowId::Preset, true);
}

void TForm1::buildToolBar() {
  QToolBar* bar = addToolBar("ToolBar1");
  bar->setObjectName("ToolBar1");
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  bar->setIconSize(QSize(28, 28));
  // The toolbar's own toggle is disabled, so its context menu cannot hide it.
  bar->toggleViewAction()->setEnabled(false);  // the toolbar cannot be hidden by accident
  const int side = bar->iconSize().width();
  for (const ToolDef& t : kTools) {
    const QString name = t.name;
    // A non-empty console picture name wins; otherwise the terminal and Linquaris buttons get
    // drawn icons and the others a standard style icon.
    const QIcon icon = *t.picture               ? QIcon(ConsolePicture(t.picture, bar->iconSize()))
                       : name == "ToolButton2"  ? TerminalIcon(side)
                       : name == "ToolButton13" ? CloudIcon(side)
                                                : style()->standardIcon(t.standard);
    QAction* action = bar->addAction(icon, QString::fromUtf8(t.caption));
    // The action is named with an "Act_" prefix and the button widget with the plain name, so both
    // can be found; commands_ maps the plain name to the action.
    action->setObjectName(QStringLiteral("Act_") + t.name);
    action->setToolTip(QString::fromUtf8(*t.hint ? t.hint : t.caption));
    bar->widgetForAction(action)->setObjectName(t.name);
    commands_[t.name] = action;
  }
  // Work windows go through showWorkWindow, unlike the items wired in connectCommands that call
  // showWindow directly.
  auto work = [this](const char* name, WindowId id) {
    connect(command(name), &QAction::triggered, this,
            [this, id] { app_.windows().showWorkWindow(id); });
  };
  work("ToolButton1", WindowId::Fuelings);
  work("ToolButton10", WindowId::Firmware);
  work("ToolButton3", WindowId::Files);
  work("ToolButton8", WindowId::Identifiers);
  work("ToolButton4", WindowId::Diagnostics);
  work("ToolButton2", WindowId::Terminal);
  work("ToolButton6", WindowId::Wireless);
  work("ToolButton7", WindowId::Configuration);
  connect(command("ToolButton5"), &QAction::triggered, this, &TForm1::openInformation);
  connect(command("ToolButton13"), &QAction::triggered, this, &TForm1::openLinquaris);
  connect(command("ToolButton12"), &QAction::triggered, this, &TForm1::offerConsoleUpdate);

  // Checkable view toggle; it starts unchecked, in step with the view panel hidden when it is
  // built.
  QAction* view = command("ToolButton9");
  view->setCheckable(true);
  connect(view, &QAction::toggled, this, [this](bool on) { viewPanel_->setVisible(on); });

  command("ToolButton11")->setVisible(false);  // downloads: kept, but nothing to do yet
  command("ToolButton12")->setVisible(false);  // until a new console version is known
}

void TForm1::openInformation() {
  // An exact match on the model text "Pel" chooses the Pellion information window; any other text,
  // empty included, opens the general one.
  const bool pellion = console_.ZMR.modelText == "Pel";
  app_.windows().showWorkWindow(pellion ? WindowId::InfoPellion : WindowId::Info);
}

void TForm1::openLinquaris() {
  // The choice depends on both the link state and the firmware version the engine holds.
  switch (ChooseLinquaris(IsLinkUp(console_), console_.ZMR.firmwareVersion)) {
    case LinquarisChoice::NoLink:
      app_.windows().showWorkWindow(WindowId::InfoMqtt);  // refuses with the footer message
      return;
    case LinquarisChoice::FirmwareTooOld:
      QMessageBox::warning(this, "Informações Linquaris",
                           "Opção indisponível para sua versão de firmware.\r\n Por favor atualize "
                           "seu equipamento.\r\n");
      return;
    case LinquarisChoice::Open: {
      WindowSet& set = app_.windows();
      // Opening a hidden window asks the device for its cloud information afresh.
      const bool wasHidden =
          set.window(WindowId::InfoMqtt) && !set.isWindowVisible(WindowId::InfoMqtt);
      // The cloud information is requested only when the window actually opened and was hidden
      // before, so an open window is not asked again.
      if (set.showWorkWindow(WindowId::InfoMqtt) && wasHidden) {
        console_.ZMR.RequestFlags |= Request::ReadCloudInfo;
      }
      return;
    }
  }
}

void TForm1::offerConsoleUpdate() {
  // A two-button message window: "Não" just closes the message and "Sim" starts the console
  // update.
  ShowMessageWindow(console_, "Nova Atualização", "Você deseja atualizar a versão do ZMRConsole ?",
                    0, false, MessageAction::CloseMessage, "Não", MessageAction::StartConsoleUpdate,
                    "Sim", 3);
}

void TForm1::applyMenuMode() {
  // A row whose result is Unchanged leaves its action as it was, so an item's state can carry over
  // from an earlier mode; rows naming unregistered actions are skipped.
  const MenuMode mode = console_.model.menus;
  for (const CommandEnableRow& row : CommandEnableTable()) {
    QAction* action = command(row.name);
    if (!action) continue;
    const Enable e = CommandEnable(row, mode);
    if (e != Enable::Unchanged) action->setEnabled(e == Enable::On);
  }
}

// --- Status panel -------------------------------------------------------------------------------

QWidget* TForm1::buildStatusPanel() {
  statusPanel_ = new QWidget(this);
  statusPanel_->setObjectName("PanelBaseStatus");
  // At the window's smallest the panel keeps rows tall enough for pictures that read at a glance;
  // the work area above gets the rest, and collapsing the panel gives it everything.
  statusPanel_->setMinimumHeight(330);
  Fill(statusPanel_, kPanelDark);
  auto* layout = new QVBoxLayout(statusPanel_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // The black title strip holds the down arrow that collapses the panel; a double-click on it does
  // the same through the event filter.
  statusTitle_ = new QFrame(statusPanel_);
  statusTitle_->setObjectName("Pl_StatusTitle");
  Fill(statusTitle_, Qt::black);
  statusTitle_->setFixedHeight(18);
  auto* titleRow = new QHBoxLayout(statusTitle_);
  titleRow->setContentsMargins(4, 0, 4, 0);
  titleRow->addStretch(1);
  auto* down = new QToolButton(statusTitle_);
  down->setObjectName("Btn_StatusHide");
  down->setArrowType(Qt::DownArrow);
  down->setAutoRaise(true);
  down->setFixedSize(16, 14);
  SetTextColour(down, Qt::white);
  titleRow->addWidget(down);
  connect(down, &QToolButton::clicked, this, [this] { setStatusCollapsed(true); });
  statusTitle_->installEventFilter(this);
  layout->addWidget(statusTitle_);

  auto* grid = new QWidget(statusPanel_);
  grid->setObjectName("BeakPanel");
  auto* cells = new QGridLayout(grid);
  cells->setContentsMargins(3, 3, 3, 3);
  cells->setSpacing(3);
  // Equal stretch on every row and column gives each cell the same share of the grid.
  for (int c = 0; c < kPanelColumns; ++c) cells->setColumnStretch(c, 1);
  for (int r = 0; r < kPanelRows; ++r) cells->setRowStretch(r, 1);
  // Nozzles are numbered from 1 here; NozzleCellPosition places each number at its row and column
  // in the grid.
  for (int n = 1; n <= kNozzleCount; ++n) {
    const CellPosition at = NozzleCellPosition(n);
    cells->addWidget(buildCell(n), at.row, at.column);
  }
  layout->addWidget(grid, 1);
  layout->addWidget(buildLegend());
  return statusPanel_;
}

QFrame* TForm1::buildCell(int n) {
  // cells_ is 0-based while n is 1-based, so nozzle 1 is stored at index 0.
  Cell& cell = cells_[static_cast<size_t>(n - 1)];
  auto* panel = new NozzleCell(statusPanel_);
  panel->setObjectName(QStringLiteral("Panel%1").arg(n));
  panel->setFrameShape(QFrame::NoFrame);
  // The Ignored policy lets the grid give each cell any size, whatever its contents ask for;
  // resizeEvent then scales the marks and the number to match.
  panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  Fill(panel, kCellGrey);
  cell.panel = panel;

  auto name = [n](const char* prefix, const char* element) {
    return Q(CellControlName(prefix, element, n));
  };
  // The control names built here are parsed back by SelectionFromControlName in the event filter,
  // so the naming and the parser must stay in step.
  cell.state = new PictureLabel(name("Img", "Beak"), QSize(40, 40), panel);
  cell.state->setCursor(Qt::PointingHandCursor);
  cell.wireless = new PictureLabel(name("Img", "Wifi"), QSize(16, 14), panel);
  // Wireless and card marks have fixed pictures; the sensor picture comes from the model in
  // drawCell.
  cell.wireless->setPicture("IMGWIFI");
  cell.sensor = new PictureLabel(name("Img", "Vtgd"), QSize(16, 16), panel);
  cell.card = new PictureLabel(name("Img", "Card"), QSize(16, 16), panel);
  cell.card->setPicture("IMGCARD");
  // The marks are set before the cell is laid out, as NozzleCell::resizeEvent needs.
  panel->marks = {cell.wireless, cell.sensor, cell.card};
  for (PictureLabel* mark : panel->marks)
    mark->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

  cell.number = new QLabel(panel);
  cell.number->setObjectName(name("Lbl", "Beak"));
  // Plain text, so a number or value is never read as rich text.
  cell.number->setTextFormat(Qt::PlainText);
  cell.number->setText(Q(TwoDigits(n)));
  QFont bold = cell.number->font();
  bold.setBold(true);
  cell.number->setFont(bold);
  panel->number = cell.number;

  cell.value = new QLabel(panel);
  cell.value->setObjectName(name("Lbl", "BSup"));
  cell.value->setTextFormat(Qt::PlainText);
  cell.value->setAlignment(Qt::AlignCenter);
  QFont small = cell.value->font();
  small.setPointSize(7);
  cell.value->setFont(small);
  SetTextColour(cell.value, kValueGrey);

  // Hidden marks and value keep their room, so the picture does not jump as the nozzle changes.
  for (QWidget* w :
       std::initializer_list<QWidget*>{cell.wireless, cell.sensor, cell.card, cell.value}) {
    QSizePolicy p = w->sizePolicy();
    p.setRetainSizeWhenHidden(true);
    w->setSizePolicy(p);
    w->hide();
  }

  auto* layout = new QGridLayout(panel);
  layout->setContentsMargins(3, 2, 3, 1);
  layout->setSpacing(0);
  auto* marks = new QHBoxLayout();
  marks->setSpacing(1);
  marks->addWidget(cell.wireless);
  marks->addWidget(cell.sensor);
  marks->addWidget(cell.card);
  layout->addWidget(cell.number, 0, 0, Qt::AlignLeft | Qt::AlignTop);
  layout->addLayout(marks, 0, 1, Qt::AlignRight | Qt::AlignTop);
  layout->addWidget(cell.state, 1, 0, 1, 2);
  layout->addWidget(cell.value, 2, 0, 1, 2);
  layout->setRowStretch(1, 1);

  // The filter covers all six labels of every cell; the static_cast compiles because each
  // PictureLabel is a QLabel.
  for (QLabel* l : {static_cast<QLabel*>(cell.state), static_cast<QLabel*>(cell.wireless),
                    static_cast<QLabel*>(cell.sensor), static_cast<QLabel*>(cell.card), cell.number,
                    cell.value}) {
    l->installEventFilter(this);
  }
  return panel;
}

QWidget* TForm1::buildLegend() {
  auto* legend = new QWidget(statusPanel_);
  legend->setObjectName("Pl_Legend");
  auto* row = new QHBoxLayout(legend);
  row->setContentsMargins(8, 2, 8, 4);
  row->setSpacing(6);
  row->addStretch(1);
  // Legend pictures and labels are numbered from 1 in the order of kLegend.
  int i = 1;
  for (const auto& [picture, caption] : kLegend) {
    auto* image = new PictureLabel(QStringLiteral("Img_Legend%1").arg(i), QSize(24, 24), legend);
    image->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    image->setFixedSize(24, 24);
    image->setPicture(picture);
    auto* label = new QLabel(QString::fromUtf8(caption), legend);
    label->setObjectName(QStringLiteral("Lbl_Legend%1").arg(i));
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    SetTextColour(label, Qt::white);
    row->addWidget(image);
    row->addWidget(label);
    row->addSpacing(14);
    ++i;
  }
  row->addStretch(1);
  return legend;
}

void TForm1::setStatusCollapsed(bool collapsed) {
  // Exactly one of the full panel and the thin bar is shown at a time.
  statusPanel_->setVisible(!collapsed);
  statusCollapsed_->setVisible(collapsed);
}

void TForm1::drawCell(int index) {
  // drawCell takes a 0-based index, unlike buildCell; an out-of-range index, such as -1, draws no
  // cell.
  if (index < 0 || index >= kNozzleCount) return;
  const Beak& b = console_.model.BEAK[static_cast<size_t>(index)];
  Cell& cell = cells_[static_cast<size_t>(index)];
  cell.state->setPicture(Q(b.picture));
  cell.state->setToolTip(Q(b.hint));
  cell.wireless->setToolTip(Q(b.wirelessHint));
  cell.wireless->setVisible(b.wirelessVisible);
  cell.sensor->setPicture(Q(b.sensorPicture));
  cell.sensor->setToolTip(Q(b.sensorHint));
  cell.sensor->setVisible(b.sensorVisible);
  cell.card->setToolTip(Q(b.cardHint));
  cell.card->setVisible(b.cardVisible);
  cell.number->setToolTip(Q(b.numberHint));
  // The value text is set as plain text whatever the model holds, and only shown when the model
  // says so.
  SetPlainText(cell.value, b.valueText);
  cell.value->setVisible(b.valueVisible);
}

// --- Live view ----------------------------------------------------------------------------------

QWidget* TForm1::buildViewPanel() {
  viewPanel_ = new QWidget(this);
  viewPanel_->setObjectName("Pl_Visualize");
  auto* layout = new QVBoxLayout(viewPanel_);
  layout->setContentsMargins(2, 2, 2, 2);
  // Three columns: nozzle, value and identifier.
  viewGrid_ = new QTableWidget(kViewRows, 3, viewPanel_);
  viewGrid_->setObjectName("StringGrid1");
  viewGrid_->setHorizontalHeaderLabels({"Bico", "Valor", "Identificador"});
  viewGrid_->verticalHeader()->hide();
  viewGrid_->verticalHeader()->setDefaultSectionSize(viewGrid_->fontMetrics().height() + 4);
  viewGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  viewGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
  viewGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  viewGrid_->setColumnWidth(0, 44);
  viewGrid_->setColumnWidth(1, 70);
  viewGrid_->horizontalHeader()->setStretchLastSection(true);
  for (int r = 0; r < kViewRows; ++r) {
    // Every item exists from the start, so drawViewRow and the copy action use item() without
    // checking for null.
    for (int c = 0; c < 3; ++c) viewGrid_->setItem(r, c, new QTableWidgetItem());
  }
  // The fixed width is the first two columns plus sixteen digits of the identifier and a margin;
  // with a 7 px digit that is 44 + 70 + 112 + 40 = 266 px.
  viewPanel_->setFixedWidth(44 + 70 + viewGrid_->fontMetrics().horizontalAdvance("0") * 16 + 40);
  layout->addWidget(viewGrid_);

  viewGridMenu_ = new QMenu(this);
  viewGridMenu_->setObjectName("Pop_ViewGrid");
  QAction* copy = viewGridMenu_->addAction("Copiar Cartão");
  copy->setObjectName("Mnu_CopiarCartao");
  connect(copy, &QAction::triggered, this, [this] {
    // The row remembered from the last double-click is checked before it is used to index the
    // grid.
    if (viewGridMenuRow_ < 0 || viewGridMenuRow_ >= kViewRows) return;
    // Only the identifier column (2) of the remembered row is copied.
    QApplication::clipboard()->setText(viewGrid_->item(viewGridMenuRow_, 2)->text());
  });
  connect(viewGrid_, &QTableWidget::cellDoubleClicked, this, &TForm1::showViewGridMenu);
  viewPanel_->hide();
  return viewPanel_;
}

void TForm1::showViewGridMenu(int row, int column) {
  viewGridMenuRow_ = row;
  // The item's rectangle is in viewport coordinates, so it is mapped to global coordinates through
  // the viewport, not the table.
  const QRect cell = viewGrid_->visualItemRect(viewGrid_->item(row, column));
  viewGridMenu_->popup(viewGrid_->viewport()->mapToGlobal(cell.center()));
}

void TForm1::drawViewRow(int row) {
  if (row < 0 || row >= kViewRows) return;
  const ViewRow& v = console_.model.viewGrid[static_cast<size_t>(row)];
  viewGrid_->item(row, 0)->setText(Q(v.nozzle));
  viewGrid_->item(row, 1)->setText(Q(v.value));
  viewGrid_->item(row, 2)->setText(Q(v.card));
}

// --- Footer and title ---------------------------------------------------------------------------

QWidget* TForm1::buildFooter() {
  auto* footer = new QFrame(this);
  footer->setObjectName("Pl_Footer");
  footer->setFrameShape(QFrame::StyledPanel);
  auto* row = new QHBoxLayout(footer);
  row->setContentsMargins(6, 2, 6, 2);
  row->setSpacing(12);
  portLabel_ = new QLabel(footer);
  portLabel_->setObjectName("Label11");
  // Wide enough for the longest port text, so the rule beside it does not move as the text
  // changes.
  portLabel_->setMinimumWidth(portLabel_->fontMetrics().horizontalAdvance("Porta: Desconhecida") +
                              8);
  messageLabel_ = new QLabel(footer);
  messageLabel_->setObjectName("Lbl_Msg");
  messageLabel_->setMinimumHeight(messageLabel_->fontMetrics().height() + 4);
  row->addWidget(portLabel_);
  auto* rule = new QFrame(footer);
  rule->setFrameShape(QFrame::VLine);
  rule->setFrameShadow(QFrame::Sunken);
  row->addWidget(rule);
  row->addWidget(messageLabel_, 1);
  return footer;
}

void TForm1::drawFooter() {
  const Footer& f = console_.model.footer;
  SetPlainText(portLabel_, f.portLabel);
  SetPlainText(messageLabel_, f.message);
  // The message's colour and point size come from the model with each footer change.
  SetTextColour(messageLabel_, ToQColor(f.colour));
  QFont font = messageLabel_->font();
  font.setPointSize(f.fontSize);
  messageLabel_->setFont(font);
}

void TForm1::drawTitle() { setWindowTitle(Q(console_.model.title)); }

// --- Model and input ----------------------------------------------------------------------------

void TForm1::onModelChanged(ModelSection section, int index) {
  // A nozzle change redraws one cell; a view-grid change with index -1 redraws every row; sections
  // not listed here are ignored by this window.
  switch (section) {
    case ModelSection::Nozzle:
      drawCell(index);
      break;
    case ModelSection::ViewGrid:
      if (index < 0) {
        for (int r = 0; r < kViewRows; ++r) drawViewRow(r);
      } else {
        drawViewRow(index);
      }
      break;
    case ModelSection::Footer:
      drawFooter();
      break;
    case ModelSection::Title:
      drawTitle();
      break;
    case ModelSection::Menus:
      applyMenuMode();
      break;
    default:
      break;
  }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == statusTitle_ || watched == statusCollapsed_) {
    if (event->type() == QEvent::MouseButtonDblClick) {
      // A double-click on the title strip collapses the panel and one on the thin bar expands it;
      // the event is consumed.
      setStatusCollapsed(watched == statusTitle_);
      return true;
    }
    return QMainWindow::eventFilter(watched, event);
  }
  // The cells' pictures and labels: their names say which nozzle and which element they are.
  if (auto* label = qobject_cast<QLabel*>(watched)) {
    const std::string name = label->objectName().toStdString();
    if (event->type() == QEvent::Enter) {
      // Hovering selects the element in the model before any click, so the engine knows which cell
      // the pointer is on.
      SelectCellControl(console_, name);
    } else if (event->type() == QEvent::MouseButtonPress &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      const CellSelection s = SelectionFromControlName(name);
      if (OpensNozzlePopup(s.element)) {
        // The element is selected again before the popup opens, since the engine works out the
        // popup's look from the current selection.
        SelectCellControl(console_, name);
        openNozzlePopup(name, static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        // The nozzle number is parsed from the name's text; text that is not a number gives 0.
        emit nozzleClicked(QString::fromStdString(s.nozzle).toInt());
        // The press is consumed so the label does not handle it too; a press on any other element
        // falls through to the default handling.
        return true;
      }
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TForm1::keyPressEvent(QKeyEvent* event) {
  // Escape abandons a pending nozzle inversion and is consumed; every other key goes to the
  // default handling.
  if (event->key() == Qt::Key_Escape) {
    CancelNozzleInversion(console_);
    event->accept();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

}  // namespace zmr
