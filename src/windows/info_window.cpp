/*
 * Builds two read-only information windows from tables: Value, Row and Group describe labels, and
 * LayOut turns two lists of groups into two top-packed columns through MakeGroup. Every value
 * label is a bold, selectable QLabel named from the table, holding its initial text until the
 * model's controls are applied. Each window's draw passes itself and its model entry to
 * ApplyControls, at construction and on windowChanged for its own WindowId. TFrm_InfoPellion also
 * resets its interface labels to kUnknown through the model when closed, whether on its own or
 * through the MDI sub-window that holds it.
 */
#include "windows/info_window.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/console_app.h"
#include "engine/console.h"
#include "engine/model_writer.h"
#include "mainwindow/model_binding.h"

namespace zmr {
namespace {

constexpr const char* kUnknown = "??";

struct Value {
  const char* name;
  const char* initial = kUnknown;
};

// One caption with one or more value labels side by side. A non-null hint becomes the tooltip of
// the caption and of every value in the row.
struct Row {
  const char* caption;
  std::vector<Value> values;
  const char* hint = nullptr;
};

// name is the group box's object name; an empty title gives a box with no visible heading.
struct Group {
  const char* name;
  const char* title;
  std::vector<Row> rows;
};

QLabel* ValueLabel(const Value& v) {
  auto* label = new QLabel;
  label->setObjectName(v.name);
  label->setTextFormat(Qt::PlainText);
  label->setText(QString::fromUtf8(v.initial));
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Technicians copy serial numbers and addresses from here.
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont f = label->font();
  f.setBold(true);
  label->setFont(f);
  return label;
}

// Every caption gets at least the width of its column's widest caption plus 4, so captions line up
// across the column's groups: a widest caption of 120 px makes each caption at least 124 px wide.
QGroupBox* MakeGroup(const Group& g, int captionWidth) {
  auto* box = new QGroupBox(QString::fromUtf8(g.title));
  box->setObjectName(g.name);
  auto* form = new QFormLayout(box);
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
  form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
  form->setHorizontalSpacing(10);
  form->setVerticalSpacing(4);
  for (const Row& row : g.rows) {
    auto* caption = new QLabel(QString::fromUtf8(row.caption));
    caption->setMinimumWidth(captionWidth + 4);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* values = new QHBoxLayout;
    values->setSpacing(12);
    for (const Value& v : row.values) {
      QLabel* label = ValueLabel(v);
      if (row.hint) label->setToolTip(QString::fromUtf8(row.hint));
      values->addWidget(label);
    }
    // The trailing stretch keeps the row's values packed to the left instead of spread over the
    // field.
    values->addStretch();
    if (row.hint) caption->setToolTip(QString::fromUtf8(row.hint));
    form->addRow(caption, values);
  }
  return box;
}

// Two columns of groups, each column packed to the top.
void LayOut(QWidget* window, const std::vector<Group>& left, const std::vector<Group>& right,
            std::initializer_list<const char*> hidden = {}) {
  auto* columns = new QHBoxLayout(window);
  columns->setContentsMargins(10, 10, 10, 10);
  columns->setSpacing(10);
  // The left list is laid out first, then the right, each column measuring its own captions.
  for (const auto* groups : {&left, &right}) {
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    // The captions of a column line up from one group to the next.
    int captionWidth = 0;
    // Widths are measured with the window's font when this runs, so they reflect the font set
    // before LayOut is called.
    const QFontMetrics metrics(window->font());
    for (const Group& g : *groups) {
      for (const Row& row : g.rows) {
        captionWidth =
            std::max(captionWidth, metrics.horizontalAdvance(QString::fromUtf8(row.caption)));
      }
    }
    for (const Group& g : *groups) {
      QGroupBox* box = MakeGroup(g, captionWidth);
      for (const char* name : hidden) {
        // Names are compared as std::string because comparing the const char* pointers would
        // compare addresses. A hidden group is still built and named like any other.
        if (std::string(name) == g.name) box->hide();
      }
      column->addWidget(box);
    }
    column->addStretch();
    // Stretch factor 1 on both columns makes them share spare width equally.
    columns->addLayout(column, 1);
  }
}

// Shared by the two rows about frequency choice, so both carry the same tooltip.
constexpr const char* kKvlHint =
    "Sim: O servidor KVL procura pelo canal menos ruidoso.  Não: servidor KVL utiliza o canal "
    "escolhido pelo usuário.";

}  // namespace

TFrm_Info::TFrm_Info(ConsoleApp& app, QWidget* parent) : QWidget(parent), console_(app.console()) {
  setObjectName("TFrm_Info");
  setWindowTitle(QString::fromUtf8("Informações"));
  LayOut(this,
         {
             {"Gb_Automacao",
              ".::  Automação  ::.",
              {{"Nº Serie:", {{"lbl_AutoNS"}}},
               {"Fabricado:", {{"lbl_AutoFabric"}}},
               {"Firmware:", {{"lbl_AutoFirm"}, {"lbl_AutoRevFirm"}, {"lbl_AutoFirmDate"}}},
               {"Versão Boot:", {{"lbl_AutoBoot"}}},
               {"Mem. S. Flash:", {{"lbl_MemFlash"}}},
               {"Prot. Emul:", {{"lbl_AutoProtocol"}}},
               {"ICOM 1:", {{"lbl_ICOM1"}}},
               {"ICOM 2:", {{"lbl_ICOM2"}}},
               {"ICOM 3:", {{"lbl_ICOM3"}}},
               {"Tipo:", {{"lbl_ZelmaType", "ZELMARION"}}}}},
             {"Gb_Rede",
              "",
              {{"IP:", {{"lbl_AutoIP", "255.255.255.255"}}},
               {"Mac:", {{"lbl_AutoMAC", "00:00:00:00:00:00"}}},
               {"DHCP:", {{"lbl_AutoDHCP", "Não (IP estático)"}}},
               {"NetBios:", {{"lbl_NetBios", "Zelma:A"}}},
               {"Portas disponíveis:", {{"lbl_AutoAvailablePorts", "00"}}}}},
             {"Gb_Energia",
              ".::  Energia  ::.",
              {{"Bateria:", {{"lbl_AutoBatLevel", "??,?? Vcc"}, {"lbl_AutoBatState"}}},
               {"Rede CA:", {{"lbl_AutoRedeLevel", "??? Vca"}, {"lbl_AutoRedeState"}}},
               {"Fonte:", {{"lbl_Fonte"}}},
               {"Status:", {{"lbl_FonteStatus"}}}}},
         },
         {
             {"Gb_Calendario",
              ".:: Calendário Placa ::.",
              {{"Data:", {{"lbl_AutoDate"}}},
               {"Hora:", {{"lbl_AutoHour"}}},
               {"LVD:", {{"lbl_LVD"}}},
               {"Dia da semana:", {{"lbl_WeekDay"}}}}},
             {"Gb_Certificado",
              ".::  Certificado Digital  ::.",
              {{"Logado:", {{"lbl_AutoLogged"}}},
               {"Travado:", {{"lbl_AutoLocked"}}},
               {"Validade:", {{"lbl_AutoCertif"}}},
               {"Código:", {{"lbl_AutoCode"}}}}},
             {"Gb_ServidorWireless",
              ".::  Servidor Wireless ::..",
              {{"Status:", {{"lbl_KvlNetStatus"}}},
               {"ID Rede:", {{"lbl_KvlID"}}},
               {"Freqüência:", {{"lbl_KvlFreq"}}},
               {"Frequência Automática:", {{"lbl_EnergyScan"}}, kKvlHint},
               {"Tentativas por Frequencia:", {{"lbl_KvlFreqCount"}}, kKvlHint},
               {"Versão Firmware:", {{"lbl_KvlVersion"}}}}},
             {"Gb_Ativacoes",
              ".:: Ativações ::.",
              {{"Medidor:", {{"lbl_AtivMedidor"}}}, {"Preço VTG:", {{"lbl_AtivPriceVtg"}}}}},
             // Filled like the others, not shown.
             {"Gb_ServidorRemoto",
              ".::  Medidor Tanque  ::.",
              {{"End Servidor:", {{"lbl_ServidorEndereco"}}},
               {"Porta:", {{"lbl_ServidorPorta"}}},
               {"SM:", {{"lbl_SmServidor"}}}}},
             {"Gb_ServidorMqtt",
              ".::  Servidor MQTT  ::.",
              {{"End Servidor:", {{"lbl_EnderecoServidorMqtt"}}},
               {"Porta:", {{"lbl_PortaServidorMqtt"}}},
               {"SM:", {{"lbl_SmMqtt"}}}}},
         },
         {"Gb_ServidorRemoto", "Gb_ServidorMqtt"});

  // Only changes to WindowId::Info redraw; the connection ends when this window is destroyed.
  connect(&app.events(), &ModelEvents::windowChanged, this, [this](WindowId w) {
    if (w == WindowId::Info) draw();
  });
  draw();
}

void TFrm_Info::draw() { ApplyControls(this, console_.model.window(WindowId::Info)); }

// ---------------------------------------------------------------------------------------------

namespace {

// The order fixes the index arithmetic below: field f of interface i sits at names[i * 3 + f].
constexpr std::array<const char*, 3> kInterfaceFields = {"HardwareVersion", "FirmwareVersion",
                                                         "SerialNumber"};

// For example (2, "SerialNumber") gives "lbl_I2SerialNumber"; closing() builds the same names to
// reset them.
std::string InterfaceLabel(int n, const char* field) { return "lbl_I" + std::to_string(n) + field; }

}  // namespace

TFrm_InfoPellion::TFrm_InfoPellion(ConsoleApp& app, QWidget* parent)
    : QWidget(parent), console_(app.console()) {
  setObjectName("TFrm_InfoPellion");
  setWindowTitle(QString::fromUtf8("Informações Pellion"));
  // The six interface groups differ only in their number.
  static const std::array<std::string, 18> names = [] {
    std::array<std::string, 18> n;
    for (int i = 0; i < 6; ++i) {
      for (size_t f = 0; f < 3; ++f)
        n[static_cast<size_t>(i) * 3 + f] = InterfaceLabel(i + 1, kInterfaceFields[f]);
    }
    return n;
  }();
  static const std::array<std::string, 6> titles = [] {
    std::array<std::string, 6> t;
    for (int i = 0; i < 6; ++i)
      t[static_cast<size_t>(i)] = ".::  ICOM " + std::to_string(i + 1) + " ::.";
    return t;
  }();
  static const std::array<std::string, 6> groupNames = [] {
    std::array<std::string, 6> t;
    for (int i = 0; i < 6; ++i) t[static_cast<size_t>(i)] = "Gb_ICOM" + std::to_string(i + 1);
    return t;
  }();
  // i is 0-based: icom(0) gives group "Gb_ICOM1", titled with ICOM 1, and takes names[0] to
  // names[2].
  auto icom = [](int i) {
    const size_t k = static_cast<size_t>(i);
    return Group{groupNames[k].c_str(),
                 titles[k].c_str(),
                 {{"Versão hardware:", {{names[k * 3].c_str()}}},
                  {"Versão firmware:", {{names[k * 3 + 1].c_str()}}},
                  {"Número série:", {{names[k * 3 + 2].c_str()}}}}};
  };
  // The interface groups fill the right column, six boxes of three rows each.
  LayOut(this,
         {
             {"Gb_AutomacaoPellion",
              ".::  Automação  ::.",
              {{"Versão info:", {{"lbl_VersionInfoPellion"}}},
               {"Versão:", {{"lbl_VersionPellion"}}},
               {"Data versão:", {{"lbl_DateVersionPellion"}}},
               {"Mac:", {{"lbl_MacPellion"}}},
               {"IP:", {{"lbl_IpPellion"}}},
               {"DHCP:", {{"lbl_DhcpPellion"}}},
               {"Núm. Cartão SD:", {{"lbl_CardSdNumberPellion"}}},
               {"CNPJ Cliente:", {{"lbl_ClientCNPJ"}}}}},
             {"Gb_EnergiaPellion",
              ".::  Energia  ::.",
              {{"Bateria chumbo:", {{"lbl_LeadBatteryPellion"}}},
               {"Bateria Li-ion:", {{"lbl_LiionBatteryPellion"}}},
               {"Rede CA:", {{"lbl_RedeCaPellion"}}},
               {"Polaridade bat. Chumbo:", {{"lbl_PolarityLeadBatteryPellion"}}},
               {"Tipo de fonte:", {{"lbl_FonteTypePellion"}}},
               {"Núm. Série Fonte:", {{"lbl_FontSerialNumber"}}}}},
             {"Gb_CertificadoPellion",
              ".:: Certificado digital ::.",
              {{"Logado:", {{"lbl_AutoLoggedPellion"}}},
               {"Parceiro:", {{"lbl_AutoNamePellion"}}},
               {"Travado:", {{"lbl_AutoLockedPellion"}}}}},
             {"Gb_CalendarioPellion",
              ".:: Calendário Placa ::.",
              {{"Data:", {{"lbl_AutoDatePellion"}}},
               {"Hora:", {{"lbl_AutoHourPellion"}}},
               {"Dia da semana:", {{"lbl_WeekDayPellion"}}}}},
         },
         {icom(0), icom(1), icom(2), icom(3), icom(4), icom(5)});

  connect(&app.events(), &ModelEvents::windowChanged, this, [this](WindowId w) {
    if (w == WindowId::InfoPellion) draw();
  });
  draw();
}

void TFrm_InfoPellion::draw() { ApplyControls(this, console_.model.window(WindowId::InfoPellion)); }

// Resets 6 interfaces × 3 fields, 18 labels in all, with the same names the constructor built,
// then redraws so the labels show kUnknown at once.
void TFrm_InfoPellion::closing() {
  // Through the model, so that the next answer writes them again even when it repeats itself.
  for (int i = 1; i <= 6; ++i) {
    for (const char* field : kInterfaceFields) {
      SetText(console_, WindowId::InfoPellion, InterfaceLabel(i, field), kUnknown);
    }
  }
  draw();
}

// Taken when this widget itself is closed, as a top-level window.
void TFrm_InfoPellion::closeEvent(QCloseEvent* event) {
  closing();
  event->accept();
}

// ParentChange arrives whenever the widget is reparented, for instance into a QMdiSubWindow. The
// filter moves from the old frame to the new one, and qobject_cast gives null when the new parent
// is not a sub-window, leaving frame_ empty.
bool TFrm_InfoPellion::event(QEvent* e) {
  // In the main window's work area the sub-window is what the user closes.
  if (e->type() == QEvent::ParentChange) {
    if (frame_) frame_->removeEventFilter(this);
    frame_ = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (frame_) frame_->installEventFilter(this);
  }
  return QWidget::event(e);
}

bool TFrm_InfoPellion::eventFilter(QObject* watched, QEvent* e) {
  // The close is passed on to the base class and not consumed, so the sub-window still closes
  // after the labels are reset.
  if (watched == frame_ && e->type() == QEvent::Close) closing();
  return QWidget::eventFilter(watched, e);
}

}  // namespace zmr
