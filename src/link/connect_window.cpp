/*
 * A modal Qt dialog in which the user picks serial or Ethernet and starts or cancels the
 * connection procedure. Its five stacked pages follow console_.model.connectPage both ways.
 * Handlers write the page through showPage, and ModelEvents brings back the pages the procedure
 * sets itself, such as Start and Finish. Button handlers call ConnectSerial, ConnectEthernet,
 * CloseLink and StopPolling. Labels the engine fills with SetText reach the widgets through
 * windowChanged and draw. Free helpers check a typed address against this computer's IPv4 address,
 * map the port box to a port number, list serial ports, and paint the pictures at any scale.
 */
#include "link/connect_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkInterface>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "app/console_app.h"
#include "engine/access_mode.h"
#include "engine/console.h"
#include "engine/machine.h"
#include "engine/model_writer.h"
#include "link/connect_procedure.h"
#include "mainwindow/model_binding.h"

namespace zmr {
namespace {

// Status text for an address in the same range as this computer.
constexpr const char* kAllOk = "\tTudo OK!!! Clique no botão 'Conectar'";
constexpr const char* kNoOwnAddress =
    "Erro. Não foi possível capturar o IP Local deste computador...";
constexpr const char* kInvalidAddress = "Erro. Endereço do dispositivo é inválido...";
constexpr int kStatusClearMs = 5000;
// Index into the port box items "857", "771", "1771", "2001".
constexpr int kDefaultPortItem = 2;  // "1771"

// A dotted IPv4 address as the console accepts it: digits and dots only, four parts, each at
// most 255, the last one not empty.
std::optional<std::array<int, 4>> ParseDotted(const std::string& text) {
  std::array<int, 4> parts{};
  size_t part = 0;
  int value = 0;
  bool digits = false;
  for (const char ch : text) {
    if (ch == '.') {
      // A fourth dot is rejected, so "1.2.3.4.5" fails.
      if (part == 3) return std::nullopt;
      parts[part++] = value;
      value = 0;
      digits = false;
    } else if (ch >= '0' && ch <= '9') {
      // The 255 check runs after every digit, so a long digit run can't overflow. Leading zeros
      // pass: "010" reads as 10.
      value = value * 10 + (ch - '0');
      if (value > 255) return std::nullopt;
      digits = true;
    } else {
      return std::nullopt;
    }
  }
  // The count checks only the dots and the last part: "10.0.0." fails, but an empty inner part
  // reads as 0, so "10..0.5" gives {10, 0, 0, 5}.
  if (part != 3 || !digits) return std::nullopt;
  parts[3] = value;
  return parts;
}

std::string RangeWarning(const std::string& own, const std::string& typed) {
  return "AVISO: O seu computador e o disposito target estão em uma faixa IP diferente... "
         "Recomanda-se que você modifique o IP do seu \r\nPC (através das configurações de rede) "
         "ou altere o IP do equipamento (campo configurações ao lado)\r\n\t\tSeu PC: " +
         own + "     Equipamento: " + typed;
}

// Announces only on a real change, like the procedure's own page helper.
void ShowModelPage(Console& c, ConnectPage page) {
  if (c.model.connectPage == page) return;
  c.model.connectPage = page;
  Announce(c, ModelSection::ConnectPage);
}

// The source literals are UTF-8, so accented text is decoded correctly whatever the local 8-bit
// codec is.
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Plain text means model text is never read as markup. The object name is the one the engine's
// SetText calls use for this control.
QLabel* NamedLabel(const char* name, const QString& text, QWidget* parent = nullptr) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  return label;
}

// Buttons get object names for the same reason as labels.
QPushButton* NamedButton(const char* name, const QString& text) {
  auto* button = new QPushButton(text);
  button->setObjectName(name);
  // Enter in the address field must not press "Voltar" or "Cancelar" behind the user's back.
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

// Sets WindowText, the role labels paint their text with.
void SetForeground(QWidget* w, Colour colour) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, ToQColor(colour));
  w->setPalette(p);
}

// The pictures of the window, drawn here so that they scale with the window's fonts.
enum class Art { Serial, Ethernet, Connecting, Closing };

// The screen takes the top 70% of the rectangle, the stand 18% below it, and the base 8% under the
// stand, centred at 60% of the width.
void DrawComputer(QPainter& p, const QRectF& r) {
  p.setPen(QPen(QColor(40, 50, 70), 2));
  p.setBrush(QColor(220, 230, 245));
  const QRectF screen(r.left(), r.top(), r.width(), r.height() * 0.7);
  p.drawRoundedRect(screen, 4, 4);
  p.setBrush(QColor(60, 110, 180));
  p.drawRect(screen.adjusted(5, 5, -5, -5));
  p.setBrush(QColor(40, 50, 70));
  const QRectF stand(r.center().x() - r.width() * 0.1, screen.bottom(), r.width() * 0.2,
                     r.height() * 0.18);
  p.drawRect(stand);
  p.drawRoundedRect(
      QRectF(r.left() + r.width() * 0.2, stand.bottom(), r.width() * 0.6, r.height() * 0.08), 2, 2);
}

// Four status lights, the first green and the rest orange, stand above four ports, each centred at
// a fifth of the box width.
void DrawConcentrator(QPainter& p, const QRectF& r) {
  p.setPen(QPen(QColor(40, 50, 70), 2));
  p.setBrush(QColor(235, 235, 235));
  const QRectF box(r.left(), r.top() + r.height() * 0.1, r.width(), r.height() * 0.8);
  p.drawRoundedRect(box, 5, 5);
  // A row of status lights and a row of ports.
  const qreal step = box.width() / 5;
  for (int i = 0; i < 4; ++i) {
    p.setBrush(i == 0 ? QColor(0, 170, 0) : QColor(255, 160, 0));
    p.drawEllipse(QPointF(box.left() + step * (i + 1), box.top() + box.height() * 0.3),
                  box.width() * 0.04, box.width() * 0.04);
    p.setBrush(QColor(60, 60, 60));
    p.drawRect(QRectF(box.left() + step * (i + 1) - step * 0.3, box.top() + box.height() * 0.6,
                      step * 0.6, box.height() * 0.2));
  }
}

// Every size comes from fractions of the area, so the same drawing serves both the 72x56 icons and
// the 300x110 pictures.
void DrawArt(QPainter& p, const QRectF& area, Art art) {
  p.setRenderHint(QPainter::Antialiasing);
  const qreal h = area.height();
  const qreal w = area.width();
  if (art == Art::Serial) {
    // A nine-pin D connector.
    QPainterPath shell;
    shell.moveTo(area.left() + w * 0.08, area.top() + h * 0.3);
    shell.lineTo(area.right() - w * 0.08, area.top() + h * 0.3);
    shell.lineTo(area.right() - w * 0.18, area.top() + h * 0.72);
    shell.lineTo(area.left() + w * 0.18, area.top() + h * 0.72);
    shell.closeSubpath();
    p.setPen(QPen(QColor(40, 50, 70), 2));
    p.setBrush(QColor(190, 195, 205));
    p.drawPath(shell);
    p.setBrush(QColor(40, 50, 70));
    const qreal r = w * 0.035;
    // Five pins on top and four below, shifted by half a pitch (0.07 of the width), stagger the
    // nine pins as on the connector.
    for (int i = 0; i < 5; ++i) {
      p.drawEllipse(QPointF(area.left() + w * (0.22 + 0.14 * i), area.top() + h * 0.43), r, r);
    }
    for (int i = 0; i < 4; ++i) {
      p.drawEllipse(QPointF(area.left() + w * (0.29 + 0.14 * i), area.top() + h * 0.59), r, r);
    }
    return;
  }
  if (art == Art::Ethernet) {
    // An eight-contact modular jack.
    p.setPen(QPen(QColor(40, 50, 70), 2));
    p.setBrush(QColor(190, 195, 205));
    const QRectF jack(area.left() + w * 0.15, area.top() + h * 0.2, w * 0.7, h * 0.6);
    p.drawRoundedRect(jack, 4, 4);
    p.setBrush(QColor(40, 50, 70));
    QPainterPath opening;
    opening.moveTo(jack.left() + jack.width() * 0.12, jack.top() + jack.height() * 0.25);
    opening.lineTo(jack.right() - jack.width() * 0.12, jack.top() + jack.height() * 0.25);
    opening.lineTo(jack.right() - jack.width() * 0.12, jack.bottom() - jack.height() * 0.15);
    opening.lineTo(jack.center().x() + jack.width() * 0.15, jack.bottom() - jack.height() * 0.15);
    opening.lineTo(jack.center().x() + jack.width() * 0.15, jack.bottom());
    opening.lineTo(jack.center().x() - jack.width() * 0.15, jack.bottom());
    opening.lineTo(jack.center().x() - jack.width() * 0.15, jack.bottom() - jack.height() * 0.15);
    opening.lineTo(jack.left() + jack.width() * 0.12, jack.bottom() - jack.height() * 0.15);
    opening.closeSubpath();
    p.drawPath(opening);
    p.setPen(QPen(QColor(230, 180, 40), 2));
    for (int i = 0; i < 8; ++i) {
      // Eight contacts spread evenly from 20% to 80% of the jack width, at steps of 0.6/7.
      const qreal x = jack.left() + jack.width() * (0.2 + 0.6 * i / 7.0);
      p.drawLine(QPointF(x, jack.top() + jack.height() * 0.3),
                 QPointF(x, jack.top() + jack.height() * 0.48));
    }
    return;
  }
  // The computer and the concentrator, joined while connecting and parted while closing.
  DrawComputer(p, QRectF(area.left(), area.top() + h * 0.15, w * 0.3, h * 0.7));
  DrawConcentrator(p, QRectF(area.right() - w * 0.3, area.top() + h * 0.2, w * 0.3, h * 0.6));
  const qreal y = area.top() + h * 0.5;
  const qreal from = area.left() + w * 0.3;
  const qreal to = area.right() - w * 0.3;
  // Connecting draws a dashed line ending in an arrowhead at the concentrator. Closing draws a
  // broken grey line with a red cross in the gap.
  if (art == Art::Connecting) {
    p.setPen(QPen(QColor(0, 100, 200), 3, Qt::DashLine));
    p.drawLine(QPointF(from, y), QPointF(to, y));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 100, 200));
    QPolygonF arrow;
    arrow << QPointF(to - 2, y) << QPointF(to - 12, y - 6) << QPointF(to - 12, y + 6);
    p.drawPolygon(arrow);
  } else {
    const qreal mid = (from + to) / 2;
    p.setPen(QPen(QColor(120, 120, 120), 3));
    p.drawLine(QPointF(from, y), QPointF(mid - 10, y));
    p.drawLine(QPointF(mid + 10, y), QPointF(to, y));
    p.setPen(QPen(QColor(200, 0, 0), 3));
    p.drawLine(QPointF(mid - 6, y - 6), QPointF(mid + 6, y + 6));
    p.drawLine(QPointF(mid - 6, y + 6), QPointF(mid + 6, y - 6));
  }
}

// The pixmap is made at device resolution and tagged with the ratio so it paints at its logical
// size. For example, 72x56 at ratio 2 gives 144x112 pixels.
QPixmap ArtPixmap(Art art, QSize size, qreal ratio) {
  QPixmap pixmap(size * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  DrawArt(p, QRectF(QPointF(0, 0), QSizeF(size)), art);
  return pixmap;
}

// Paints its picture live at its fixed size, so it follows the screen's scaling with no pixmap.
class ArtWidget final : public QWidget {
 public:
  ArtWidget(Art art, QSize size) : art_(art) { setFixedSize(size); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    DrawArt(p, QRectF(rect()), art_);
  }

 private:
  Art art_;
};

}  // namespace

IpCheck CheckTypedIp(const std::string& typed, const std::string& ownAddress) {
  if (const auto device = ParseDotted(typed)) {
    const auto own = ParseDotted(ownAddress);
    if (!own) return {kNoOwnAddress, Colour::Red, false, false};
    // Only the first three parts are compared, whatever the network's real mask is.
    const bool sameRange = std::equal(device->begin(), device->begin() + 3, own->begin());
    if (sameRange) return {kAllOk, Colour::Blue, false, true};
    return {RangeWarning(ownAddress, typed), Colour::Orange, false, true};
  }
  // A name with a port or an IPv6 address: the socket decides.
  if (typed.find(':') != std::string::npos) return {kAllOk, Colour::Blue, false, true};
  return {kInvalidAddress, Colour::Red, true, false};
}

// Typed text wins over the index. A listed item gives its port ("771" gives 771), and any other
// text gives 2001 ("8080" gives 2001).
int PortForChoice(int index, const std::string& text) {
  static constexpr std::array<std::pair<const char*, int>, 4> kPorts{
      {{"857", 857}, {"771", 771}, {"1771", 1771}, {"2001", 2001}}};
  if (!text.empty()) {
    for (const auto& [item, port] : kPorts) {
      if (text == item) return port;
    }
    return 2001;
  }
  // With empty text, indexes 0–2 give 857, 771 and 1771. Index 3, -1 and anything else give 2001.
  if (index >= 0 && index < 3) return kPorts[static_cast<size_t>(index)].second;
  return 2001;
}

std::string SerialItemText(const SerialPortInfo& port) {
  // Only kind "Ser" is labelled a physical port; every other kind is labelled virtual.
  return port.name + (port.kind == "Ser" ? " (Porta Física)" : " (Porta Virtual)");
}

// Returns the first non-loopback IPv4 address on an interface that is up and running, in the order
// Qt lists them. It returns an empty string when there is none, which CheckTypedIp treats as no
// own address.
std::string OwnIpv4Address() {
  const auto wanted = QNetworkInterface::IsUp | QNetworkInterface::IsRunning;
  for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
    const auto flags = iface.flags();
    if ((flags & wanted) != wanted || (flags & QNetworkInterface::IsLoopBack)) continue;
    for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
      const QHostAddress address = entry.ip();
      if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()) {
        return address.toString().toStdString();
      }
    }
  }
  return {};
}

// Prefixes the local time as HH:MM:SS, for example "09:05:07 - ...". The status timer clears this
// label every 5 s while the window is shown.
void ShowDiscoveryStatus(Console& c, const std::string& text, Colour colour) {
  const LocalTime t = c.clock.localTime();
  char time[16];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  SetLabel(c, WindowId::Connect, "Lbl_VorIridera", std::string(time) + " - " + text, colour);
}

// ---------------------------------------------------------------------------------------------

TFrm_Connect::TFrm_Connect(ConsoleApp& app, QWidget* mainWindow)
    : QDialog(mainWindow), console_(app.console()), ownAddress_(OwnIpv4Address) {
  setObjectName("TFrm_Connect");
  setWindowTitle(Q("Conexão"));
  // Blocks only the main window while the dialog is open, not the rest of the application.
  setWindowModality(Qt::WindowModal);

  pages_ = new QStackedWidget(this);
  pages_->setObjectName("PageControl");
  home_ = buildHomePage();
  serial_ = buildSerialPage();
  ethernet_ = buildEthernetPage();
  start_ = buildStartPage();
  finish_ = buildFinishPage();
  for (QWidget* page : {home_, serial_, ethernet_, start_, finish_}) pages_->addWidget(page);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pages_);

  // A repeating timer. It is started and stopped by showEvent and hideEvent.
  statusTimer_ = new QTimer(this);
  statusTimer_->setInterval(kStatusClearMs);
  connect(statusTimer_, &QTimer::timeout, this,
          [this] { SetText(console_, WindowId::Connect, "Lbl_VorIridera", ""); });

  // The port box starts on 1771, and so does the port the procedure uses.
  port_->setCurrentIndex(kDefaultPortItem);
  // Syncs the procedure's port with the box before the user touches it: PortForChoice(2, "1771")
  // gives 1771.
  console_.COM_HW.tcpPort =
      PortForChoice(port_->currentIndex(), port_->currentText().toStdString());
  ethConnect_->setEnabled(!ip_->text().isEmpty());

  ModelEvents& events = app.events();
  // Pages the procedure sets, such as Start during connecting or the Ethernet page after failure,
  // move the window through here.
  connect(&events, &ModelEvents::changed, this, [this](ModelSection section, int) {
    if (section == ModelSection::ConnectPage) followModelPage();
  });
  // Label texts and colours the engine wrote with SetText are applied when the Connect window is
  // announced as changed.
  connect(&events, &ModelEvents::windowChanged, this, [this](WindowId w) {
    if (w == WindowId::Connect) draw();
  });
  // The timer outlives no window of ours: a job that finds the window gone does nothing.
  QPointer<TFrm_Connect> self(this);
  // Each UartFind timeout checks the manual port list. The QPointer makes a timeout after the
  // dialog's destruction do nothing.
  app.timers().onTimeout(TimerId::UartFind, [self] {
    if (self) self->refreshPortList();
  });

  // Brings the pages and labels in line with the model as it stands at construction.
  followModelPage();
  draw();
  resize(sizeHint().expandedTo(QSize(900, 520)));
}

TFrm_Connect::~TFrm_Connect() = default;

QWidget* TFrm_Connect::buildHomePage() {
  auto* page = new QWidget;
  page->setObjectName("STS_HOME");
  const QSize iconSize(72, 56);
  // The ratio is taken at build time, so the icon pixmaps are sharp on the screen the dialog first
  // uses.
  const qreal ratio = devicePixelRatioF();
  auto* serial = NamedButton("Btn_TypeSerial", Q("      Serial"));
  auto* ethernet = NamedButton("Btn_TypeEth", Q("     Ethernet"));
  serial->setIcon(QIcon(ArtPixmap(Art::Serial, iconSize, ratio)));
  ethernet->setIcon(QIcon(ArtPixmap(Art::Ethernet, iconSize, ratio)));
  for (QPushButton* b : {serial, ethernet}) {
    b->setIconSize(iconSize);
    b->setMinimumSize(260, 120);
    QFont f = b->font();
    // The type buttons use a bold font 1.6 times the default size.
    f.setPointSizeF(f.pointSizeF() * 1.6);
    f.setBold(true);
    b->setFont(f);
  }
  connect(serial, &QPushButton::clicked, this, &TFrm_Connect::typeSerial);
  connect(ethernet, &QPushButton::clicked, this, &TFrm_Connect::typeEthernet);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(serial);
  row->addSpacing(40);
  row->addWidget(ethernet);
  row->addStretch();
  auto* layout = new QVBoxLayout(page);
  layout->addStretch();
  layout->addLayout(row);
  layout->addStretch();
  return page;
}

QWidget* TFrm_Connect::buildSerialPage() {
  auto* page = new QWidget;
  page->setObjectName("STS_UART");
  auto* question = new QLabel(Q("1) Como você gostaria de realizar a conexão serial?"));
  auto_ = new QRadioButton(Q("Gostaria que o ZMRConsole procurasse a porta automaticamente."));
  auto_->setObjectName("RB_ConAuto");
  manual_ = new QRadioButton(Q("Vou selecionar a porta manualmente."));
  manual_->setObjectName("RB_ConManual");
  // The group makes the two choices exclusive. typeSerial clears both by lifting exclusivity for a
  // moment.
  auto* radios = new QButtonGroup(page);
  radios->addButton(auto_);
  radios->addButton(manual_);
  listCaption_ = new QLabel(Q("2) Selecione uma das portas listadas:"));
  listCaption_->setObjectName("Lbl_COMs");
  ports_ = new QListWidget;
  ports_->setObjectName("LB_COMs");
  ports_->setSelectionMode(QAbstractItemView::SingleSelection);
  ports_->setFixedSize(380, 220);
  noPorts_ = NamedLabel("Lbl_NoCOMs", Q("<- Nenhuma porta foi encontrada..."));
  SetForeground(noPorts_, Colour::Red);
  uartConnect_ = NamedButton("Btn_UartConnect", Q("Conectar"));
  auto* back = NamedButton("Btn_UartBack", Q("Voltar"));

  connect(auto_, &QRadioButton::clicked, this, &TFrm_Connect::automaticChosen);
  connect(manual_, &QRadioButton::clicked, this, &TFrm_Connect::manualChosen);
  connect(ports_, &QListWidget::itemSelectionChanged, this, &TFrm_Connect::portSelectionChanged);
  // A double-click connects only when the row is selected and Conectar is enabled, the same rule
  // the button follows.
  connect(ports_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    if (item && item->isSelected() && uartConnect_->isEnabled()) serialConnect();
  });
  connect(uartConnect_, &QPushButton::clicked, this, &TFrm_Connect::serialConnect);
  connect(back, &QPushButton::clicked, this, &TFrm_Connect::serialBack);

  QFont bold = question->font();
  bold.setBold(true);
  question->setFont(bold);
  listCaption_->setFont(bold);

  auto* listRow = new QHBoxLayout;
  listRow->addWidget(ports_);
  listRow->addSpacing(8);
  listRow->addWidget(noPorts_, 0, Qt::AlignTop);
  listRow->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(back);
  buttons->addWidget(uartConnect_);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(24, 20, 24, 16);
  layout->addWidget(question);
  layout->addSpacing(4);
  layout->addWidget(auto_);
  layout->addWidget(manual_);
  layout->addSpacing(12);
  layout->addWidget(listCaption_);
  layout->addLayout(listRow);
  layout->addStretch();
  layout->addLayout(buttons);
  return page;
}

QWidget* TFrm_Connect::buildEthernetPage() {
  auto* page = new QWidget;
  page->setObjectName("STS_ETH");
  auto* caption = new QLabel(Q("1) Selecione um dos dispositivos listados:"));
  QFont bold = caption->font();
  bold.setBold(true);
  caption->setFont(bold);
  // Filled by the network discovery; until it runs the list is its header and one empty row.
  noDevices_ = NamedLabel("Lbl_NoDevices", Q("Nenhum dispositivo foi encontrado..."));
  SetForeground(noDevices_, Colour::Red);
  // Seven columns with one empty row. typeEthernet clears the table back to this shape.
  devices_ = new QTableWidget(1, 7);
  devices_->setObjectName("SG_VorIridera");
  devices_->setHorizontalHeaderLabels({Q("Endereço IP"), Q("Endereço MAC"), Q("Nome (NetBios)"),
                                       Q("Nr Série"), Q("Máscara"), Q("DHCP"), Q("Gateway")});
  const int widths[] = {100, 115, 100, 75, 90, 50, 100};
  for (int i = 0; i < 7; ++i) devices_->setColumnWidth(i, widths[i]);
  devices_->horizontalHeader()->setStretchLastSection(true);
  devices_->verticalHeader()->hide();
  devices_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  devices_->setSelectionBehavior(QAbstractItemView::SelectRows);
  devices_->setSelectionMode(QAbstractItemView::SingleSelection);
  auto* progress = new QProgressBar;
  progress->setObjectName("PB_VorIridera");
  progress->setRange(0, 100);
  progress->setValue(0);
  progress->setTextVisible(false);
  progress->setMaximumHeight(10);
  auto* order = new QComboBox;
  order->setObjectName("Cb_Order");
  order->addItems({Q("Número Série"), Q("Endereço MAC"), Q("Endereço IP"), Q("Versão"), Q("Data"),
                   Q("Host (NetBios)")});
  auto* status = NamedLabel("Lbl_VorIridera", QString());
  status->setWordWrap(true);
  status->setMinimumHeight(status->fontMetrics().lineSpacing() * 4);
  status->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  // The selected device's network settings, enabled once a device row is clicked.
  auto* settings = new QGroupBox(Q("Configurações"));
  settings->setObjectName("Gb_Configuracoes");
  auto* dhcp = new QCheckBox(Q("Obter IP automático"));
  dhcp->setObjectName("CK_CfgDHCP");
  auto* suffix = new QComboBox;
  suffix->setObjectName("Cb_CfgNetBios");
  suffix->addItems({"A", "B", "C", "D", "E", "F"});
  // No suffix is selected until a device supplies one.
  suffix->setCurrentIndex(-1);
  auto* cfgIp = new QLineEdit;
  cfgIp->setObjectName("Edt_CfgIP");
  auto* cfgMask = new QLineEdit;
  cfgMask->setObjectName("Edt_CfgMask");
  auto* cfgGateway = new QLineEdit;
  cfgGateway->setObjectName("Edt_CfgGateway");
  auto* change = NamedButton("Btn_CfgChange", Q("Alterar"));
  auto* restore = NamedButton("BitBtn1", Q("Restaurar Configuração"));
  auto* form = new QFormLayout;
  form->setLabelAlignment(Qt::AlignRight);
  form->addRow(dhcp);
  form->addRow(NamedLabel("Lbl_CfgNetBios", Q("Zelma:")), suffix);
  form->addRow(NamedLabel("Lbl_CfgIP", Q("IP:")), cfgIp);
  form->addRow(NamedLabel("Lbl_CfgMask", Q("Máscara:")), cfgMask);
  form->addRow(NamedLabel("Lbl_CfgGateway", Q("Gateway:")), cfgGateway);
  settings->setFixedWidth(230);
  auto* settingsLayout = new QVBoxLayout(settings);
  settingsLayout->addLayout(form);
  settingsLayout->addStretch();
  settingsLayout->addWidget(change);
  settingsLayout->addWidget(restore);
  // The settings stay disabled until a device row is chosen.
  for (QWidget* w :
       std::initializer_list<QWidget*>{dhcp, suffix, cfgIp, cfgMask, cfgGateway, change, restore}) {
    w->setEnabled(false);
  }

  ipCaption_ = NamedLabel("Lbl_IP", Q("Endereço IP"));
  ip_ = new QLineEdit;
  ip_->setObjectName("LEdt_IP");
  ip_->setMinimumWidth(220);
  // The filter watches focus entering the address field; see eventFilter.
  ip_->installEventFilter(this);
  auto* portCaption = NamedLabel("Lbl_Port", Q("Porta Preferencial"));
  port_ = new QComboBox;
  port_->setObjectName("Cb_Port");
  // Editable without insertion: a typed port is not added to the list, but currentText carries it
  // to PortForChoice.
  port_->setEditable(true);
  port_->setInsertPolicy(QComboBox::NoInsert);
  port_->addItems({"857", "771", "1771", "2001"});
  port_->setMinimumWidth(90);
  // This computer's address, as the address check last saw it.
  ownIp_ = NamedLabel("Lbl_OwnIp", QString());
  // Hidden. It only holds the last address read for the range check.
  ownIp_->hide();
  ethConnect_ = NamedButton("Btn_EthConnect", Q("Conectar"));
  auto* back = NamedButton("Btn_EthBack", Q("Voltar"));

  connect(ip_, &QLineEdit::textChanged, this, &TFrm_Connect::ipTextChanged);
  // currentTextChanged fires both for picking an item and for each typed character, so tcpPort is
  // always current.
  connect(port_, &QComboBox::currentTextChanged, this, &TFrm_Connect::portChoiceChanged);
  connect(ethConnect_, &QPushButton::clicked, this, &TFrm_Connect::ethernetConnect);
  connect(back, &QPushButton::clicked, this, &TFrm_Connect::ethernetBack);

  auto* head = new QHBoxLayout;
  head->addWidget(caption);
  head->addStretch();
  head->addWidget(noDevices_);
  auto* under = new QHBoxLayout;
  under->addWidget(progress, 1);
  under->addSpacing(12);
  under->addWidget(new QLabel(Q("Ordenar por:")));
  under->addWidget(order);
  auto* listColumn = new QVBoxLayout;
  listColumn->addLayout(head);
  listColumn->addWidget(devices_, 1);
  listColumn->addLayout(under);
  auto* top = new QHBoxLayout;
  top->addLayout(listColumn, 1);
  top->addWidget(settings);

  auto* address = new QGridLayout;
  address->addWidget(ipCaption_, 0, 0);
  address->addWidget(ip_, 1, 0);
  address->addWidget(portCaption, 0, 1);
  address->addWidget(port_, 1, 1);
  address->setColumnStretch(2, 1);
  address->addWidget(back, 1, 3);
  address->addWidget(ethConnect_, 1, 4);

  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(16, 14, 16, 14);
  layout->addLayout(top, 1);
  layout->addWidget(status);
  layout->addLayout(address);
  layout->addWidget(ownIp_);
  return page;
}

QWidget* TFrm_Connect::buildStartPage() {
  auto* page = new QWidget;
  page->setObjectName("STS_START");
  auto* picture = new ArtWidget(Art::Connecting, QSize(300, 110));
  picture->setObjectName("Img_Connecting");
  auto* info = NamedLabel("Lbl_ConnectionInfo", Q("Conectando...."));
  QFont big = info->font();
  big.setPointSizeF(big.pointSizeF() * 1.4);
  big.setBold(true);
  info->setFont(big);
  info->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  // Room for two lines, since the procedure's info texts hold a line break.
  info->setMinimumHeight(info->fontMetrics().lineSpacing() * 2 + 4);
  auto* error = NamedLabel("Lbl_TcpErrorCode", QString());
  error->setWordWrap(true);
  error->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  // Room for four lines of socket error text from OnSocketError.
  error->setMinimumHeight(error->fontMetrics().lineSpacing() * 4);
  SetForeground(error, Colour::Red);
  auto* cancel = NamedButton("Btn_Cancel", Q("Cancelar"));
  cancel->setToolTip(Q("Volta a tela de seleção de conexão."));
  connect(cancel, &QPushButton::clicked, this, &TFrm_Connect::cancel);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(32, 24, 32, 20);
  layout->addStretch();
  layout->addWidget(picture, 0, Qt::AlignHCenter);
  layout->addSpacing(16);
  layout->addWidget(info);
  layout->addWidget(error);
  layout->addStretch();
  layout->addLayout(buttons);
  return page;
}

QWidget* TFrm_Connect::buildFinishPage() {
  auto* page = new QWidget;
  page->setObjectName("STS_FINISH");
  // This page is shown by CloseEthernetLink while a connected socket goes down.
  auto* picture = new ArtWidget(Art::Closing, QSize(300, 110));
  picture->setObjectName("Img_Closing");
  auto* close = NamedLabel("Lbl_Close", Q("Desconectando....."));
  QFont big = close->font();
  big.setPointSizeF(big.pointSizeF() * 1.4);
  big.setBold(true);
  close->setFont(big);
  close->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  auto* layout = new QVBoxLayout(page);
  layout->addStretch();
  layout->addWidget(picture, 0, Qt::AlignHCenter);
  layout->addSpacing(16);
  layout->addWidget(close);
  layout->addStretch();
  return page;
}

// ---------------------------------------------------------------------------------------------
// Drawing the model.

void TFrm_Connect::draw() { ApplyControls(this, console_.model.window(WindowId::Connect)); }

void TFrm_Connect::followModelPage() {
  // Falls back to the Ethernet page for a value not covered by the switch.
  QWidget* target = ethernet_;
  switch (console_.model.connectPage) {
    case ConnectPage::Home:
      target = home_;
      break;
    case ConnectPage::Serial:
      target = serial_;
      break;
    case ConnectPage::Ethernet:
      target = ethernet_;
      break;
    case ConnectPage::Start:
      target = start_;
      break;
    case ConnectPage::Finish:
      target = finish_;
      break;
  }
  // ethernetPageShown runs only on a real switch to the Ethernet page, not on every announcement.
  if (pages_->currentWidget() == target) return;
  pages_->setCurrentWidget(target);
  if (target == ethernet_) ethernetPageShown();
}

// ShowModelPage announces only on a change and may have no listener, so the widgets are switched
// directly as well.
void TFrm_Connect::showPage(ConnectPage page) {
  ShowModelPage(console_, page);
  followModelPage();  // also when nobody listens to the model
}

void TFrm_Connect::ethernetPageShown() {
  // Conectar is enabled by a non-empty address alone. The address check refreshes it on the next
  // keystroke.
  ethConnect_->setEnabled(!ip_->text().isEmpty());
  ownIp_->setText(QString::fromStdString(ownAddress_()));
}

// ---------------------------------------------------------------------------------------------
// The user's actions.

void TFrm_Connect::openFor(bool serial) {
  // A hidden window resets the chosen page through the type handlers. A visible one only switches
  // page and keeps the lists and selection.
  if (!isVisible()) {
    if (serial) {
      typeSerial();
    } else {
      typeEthernet();
    }
  } else {
    showPage(serial ? ConnectPage::Serial : ConnectPage::Ethernet);
  }
  show();
  raise();
  activateWindow();
}

void TFrm_Connect::refreshPortList() {
  // Only the manual list is kept up to date; the automatic search enumerates by itself.
  if (!manual_->isChecked() || !console_.serialPorts) return;
  // Only a change in the number of ports triggers a rebuild. manualChosen then clears the
  // selection, which disables Conectar until a row is picked again.
  if (static_cast<int>(console_.serialPorts->enumerate().size()) != ports_->count()) {
    manualChosen();
  }
}

// Replaces the function that reports this computer's address, which defaults to OwnIpv4Address.
void TFrm_Connect::setOwnAddressSource(std::function<std::string()> source) {
  ownAddress_ = std::move(source);
}

void TFrm_Connect::typeSerial() {
  ChooseSerialLink(console_);
  auto* group = auto_->group();
  // An exclusive button group won't let its last checked button be unchecked, so exclusivity is
  // lifted while both are cleared.
  group->setExclusive(false);
  auto_->setChecked(false);
  manual_->setChecked(false);
  group->setExclusive(true);
  ports_->clear();
  ports_->hide();
  listCaption_->hide();
  noPorts_->hide();
  uartConnect_->setEnabled(false);
  // The refresh timer runs only while the manual list is in use.
  if (console_.timers) console_.timers->stop(TimerId::UartFind);
  showPage(ConnectPage::Serial);
}

void TFrm_Connect::typeEthernet() {
  ChooseEthernetLink(console_);
  devices_->clearContents();
  devices_->setRowCount(1);
  // Disabled first. ethernetPageShown re-enables it if an address is already typed.
  ethConnect_->setEnabled(false);
  showPage(ConnectPage::Ethernet);
  ethernetPageShown();
}

void TFrm_Connect::automaticChosen() {
  console_.ui.manualSerialPort = false;
  // The list is out of sight now, so it need not be kept up to date.
  if (console_.timers) console_.timers->stop(TimerId::UartFind);
  ports_->hide();
  listCaption_->hide();
  noPorts_->hide();
  // The automatic search needs no port choice, so Conectar is enabled at once.
  uartConnect_->setEnabled(true);
}

void TFrm_Connect::manualChosen() {
  console_.ui.manualSerialPort = true;
  rebuildPortList();
  if (console_.timers) console_.timers->start(TimerId::UartFind);
  listCaption_->show();
  ports_->show();
  // Disabled until a row is selected; portSelectionChanged enables it.
  uartConnect_->setEnabled(false);
}

void TFrm_Connect::rebuildPortList() {
  // Blocks signals so clearing and deselecting don't run portSelectionChanged halfway through the
  // rebuild.
  const QSignalBlocker quiet(ports_);
  ports_->clear();
  const std::vector<SerialPortInfo> ports =
      console_.serialPorts ? console_.serialPorts->enumerate() : std::vector<SerialPortInfo>();
  // Rows follow the enumeration order, and ConnectSerial uses a row number as portIndex into the
  // list SerialStep enumerates, so both rely on the same order.
  for (const SerialPortInfo& port : ports) {
    ports_->addItem(QString::fromStdString(SerialItemText(port)));
  }
  noPorts_->setVisible(ports.empty());
  ports_->setCurrentRow(-1);
  ports_->clearSelection();
}

void TFrm_Connect::portSelectionChanged() {
  const QList<QListWidgetItem*> selected = ports_->selectedItems();
  uartConnect_->setEnabled(!selected.isEmpty());
  // An empty selection leaves the last selectedSerialPort as it was.
  if (!selected.isEmpty()) console_.ui.selectedSerialPort = ports_->row(selected.front());
}

void TFrm_Connect::serialConnect() {
  const bool manual = manual_->isChecked();
  int index = 0;
  if (manual) {
    const QList<QListWidgetItem*> selected = ports_->selectedItems();
    // The manual search needs a selected row; without one nothing happens.
    if (selected.isEmpty()) return;
    index = ports_->row(selected.front());
  }
  ConnectSerial(console_, manual, index);
}

void TFrm_Connect::serialBack() {
  if (console_.timers) console_.timers->stop(TimerId::UartFind);
  // Any link or search in progress is closed and polling stops before the window returns to the
  // type choice.
  CloseLink(console_);
  StopPolling(console_);
  showPage(ConnectPage::Home);
}

void TFrm_Connect::ipTextChanged(const QString& text) {
  // This computer's address is read again on every change, so a network change made while typing
  // is noticed.
  const std::string own = ownAddress_();
  ownIp_->setText(QString::fromStdString(own));
  const IpCheck check = CheckTypedIp(text.toStdString(), own);
  SetForeground(ipCaption_, check.labelRed ? Colour::Red : Colour::Black);
  ShowDiscoveryStatus(console_, check.status, check.colour);
  ethConnect_->setEnabled(check.connectEnabled);
}

void TFrm_Connect::portChoiceChanged() {
  console_.COM_HW.tcpPort =
      PortForChoice(port_->currentIndex(), port_->currentText().toStdString());
}

void TFrm_Connect::ethernetConnect() {
  // Until the discovery list has rows, the address is always the typed one.
  const std::string host = ip_->text().toStdString();
  // The port is recomputed from the box rather than taken from tcpPort.
  const int port = PortForChoice(port_->currentIndex(), port_->currentText().toStdString());
  ConnectEthernet(console_, host, port);
}

void TFrm_Connect::ethernetBack() { showPage(ConnectPage::Home); }

void TFrm_Connect::cancel() {
  // Goes back to the page of the current link kind, then resets the engine, closes the link and
  // stops polling.
  showPage(console_.COM_HW.kind == ConnectionKind::Ethernet ? ConnectPage::Ethernet
                                                            : ConnectPage::Serial);
  ResetToDisconnected(console_);
  SetText(console_, WindowId::Connect, "Lbl_TcpErrorCode", "...");
  CloseLink(console_);
  StopPolling(console_);
}

// ---------------------------------------------------------------------------------------------
// Window events.

void TFrm_Connect::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous shows come from the window system, such as a restore from minimised, and don't
  // restart the status timer.
  if (event->spontaneous()) return;
  // Remembers the host in use when the dialog is opened.
  console_.COM_HW.lastHostIp = console_.COM_HW.hostIp;
  statusTimer_->start();
}

void TFrm_Connect::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (event->spontaneous()) return;
  statusTimer_->stop();
  // Nobody sees the port list any more.
  if (console_.timers) console_.timers->stop(TimerId::UartFind);
}

void TFrm_Connect::keyPressEvent(QKeyEvent* event) {
  // Escape does not hide the window under a running connection attempt; the title bar does.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool TFrm_Connect::eventFilter(QObject* watched, QEvent* event) {
  // Marks that the user entered the address field. The event is still passed on unchanged.
  if (watched == ip_ && event->type() == QEvent::FocusIn) console_.connect.ipTyped = true;
  return QDialog::eventFilter(watched, event);
}

}  // namespace zmr
