// The nozzle popups offscreen: a click on a cell opens them, their items prepare the engine's user
// command, and what they show follows the access mode and the nozzle.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "command_fixture.h"
#include "engine/access_mode.h"

namespace zmr {
namespace {

// Fixture for the nozzle cell popups, with the main window shown at 1280 by 900 so that the cell
// controls can be clicked.
class NozzlePopup : public test::CommandFixture {
 protected:
  NozzlePopup() { showAt(1280, 900); }

  QMenu* beakPopup() { return find<QMenu>("Pop_Beak"); }
  QMenu* cardPopup() { return find<QMenu>("Pop_Card"); }

  // A click on a cell's control, as the user makes it; any popup left open is closed first.
  void click(const std::string& control) {
    // Closing both popups first makes each later visibility check reflect only the popup opened by
    // this click.
    beakPopup()->close();
    cardPopup()->close();
    QWidget* w = window->findChild<QWidget*>(QString::fromStdString(control));
    ASSERT_NE(w, nullptr) << control;
    QTest::mouseClick(w, Qt::LeftButton);
  }
};

TEST_F(NozzlePopup, ItemsInOrderWithTheirCaptions) {
  QStringList shown;
  for (QAction* a : beakPopup()->actions()) {
    // Separators are recorded as "-", so the grouping of items is checked along with their order.
    shown << (a->isSeparator() ? "-" : a->objectName() + "=" + a->text());
  }
  EXPECT_EQ(shown,
            QStringList({"Mnu_BicoTitulo====== Bico ?? =====", "Mnu_Modo=Modo", "Mnu_Preset=Preset",
                         "Mnu_AlterarPreco=Alterar Preço", "Mnu_InverterBicos=Inverter Bicos", "-",
                         "Mnu_Informacoes=Informações", "-", "Mnu_Wireless=Habilitar Wireless", "-",
                         "Mnu_ConfigurarSensorVtg=Configurar Sensor VTG",
                         "Mnu_DesconfigurarSensorVtg=Desconfigurar Sensor VTG", "-",
                         "Mnu_DesconfigurarBico=Desconfigurar Bico", "-",
                         "Mnu_HabilitarSensorVtg=Habilitar Sensor VTG",
                         "Mnu_DesabilitarSensorVtg=Desabilitar Sensor VTG"}));
  // The title items are disabled, so they act as captions and cannot be chosen.
  EXPECT_FALSE(window->command("Mnu_BicoTitulo")->isEnabled());
  QStringList modes;
  for (QAction* a : find<QMenu>("Mnu_Modo")->actions()) modes << a->objectName() + "=" + a->text();
  EXPECT_EQ(modes,
            QStringList({"Mnu_Livre=Livre", "Mnu_Autorizado=Autorizado", "Mnu_Bloqueado=Bloqueado",
                         "Mnu_PararAbast=Parar Abast", "Mnu_PausarAbast=Pausar Abast"}));
  QStringList card;
  for (QAction* a : cardPopup()->actions()) card << a->objectName() + "=" + a->text();
  EXPECT_EQ(card, QStringList(
                      {"Mnu_CartaoTitulo====== Bico ?? =====", "Mnu_CartaoCopiar=Copiar Cartão"}));
  EXPECT_FALSE(window->command("Mnu_CartaoTitulo")->isEnabled());
}

TEST_F(NozzlePopup, ItemsPrepareTheirCommands) {
  allowEdit();
  console().ZMR.firmwareVersion = 700;
  console().ZMR.pumps[21].nozzles[1].number = 9;  // channel 2, pump 'B', position 2
  // BEAK is indexed from zero, so BEAK[6] is the cell of nozzle 07, BEAK[7] of nozzle 08 and
  // BEAK[13] of nozzle 14.
  console().model.BEAK[6].valueVisible = true;
  console().model.BEAK[7].sensorVisible = true;
  console().model.BEAK[13].wirelessVisible = true;
  for (int i : {6, 7, 13}) Announce(console(), ModelSection::Nozzle, i);
  const struct {
    const char* control;
    const char* item;
    uint8_t code;
    const char* payload;
    const char* label;
  } cases[] = {
      {"Img_Beak__05", "Mnu_Bloqueado", 0x13, "0503", "Modo Bloqueado"},
      {"Lbl_Beak__07", "Mnu_Livre", 0x13, "0701", "Modo Livre"},
      {"Lbl_BSup__07", "Mnu_Autorizado", 0x13, "0702", "Modo Autorizado"},
      {"Img_Beak__07", "Mnu_PararAbast", 0x13, "0704", "Parar abastecimento"},
      {"Img_Beak__07", "Mnu_PausarAbast", 0x13, "0705", "Pausar Abastecimento"},
      {"Img_Vtgd__08", "Mnu_HabilitarSensorVtg", 0x13, "0806", "Habilitar Sensor VTG"},
      {"Img_Beak__08", "Mnu_DesabilitarSensorVtg", 0x13, "0807", "Desabilitar Sensor VTG"},
      {"Img_Beak__12", "Mnu_Wireless", 0x13, "1211", "Habilitar Wireless"},
      {"Img_Beak__14", "Mnu_Wireless", 0x13, "1412", "Desabilitar Wireless"},
      {"Img_Beak__09", "Mnu_ConfigurarSensorVtg", 0x1D, "02B2150120", "Configurar Sensor"},
      {"Img_Beak__09", "Mnu_DesconfigurarSensorVtg", 0x1E, "02B2", "Desconfigurar Sensor VTG"},
      {"Img_Beak__33", "Mnu_AlterarPreco", 0x05, "3307", ""},
      {"Img_Beak__33", "Mnu_Informacoes", 0x05, "3308", ""},
  };
  // Except for the sensor-configuration items on nozzle 09, each payload starts with the clicked
  // nozzle's two digits. Those two items start instead with the channel, pump and position set for
  // nozzle 9 above. The wireless item reads Habilitar on nozzle 12 but Desabilitar on nozzle 14,
  // whose cell has wirelessVisible set.
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.control) + " " + k.item);
    // Clearing the last request is needed, because a pending command would make the next click
    // refuse to open the popup.
    forgetCommand();
    click(k.control);
    ASSERT_TRUE(beakPopup()->isVisible());
    trigger(k.item);
    const UserCommandRecord& u = console().ZMR.userCommand;
    EXPECT_TRUE(commandRequested());
    EXPECT_EQ(u.userCommandCode, k.code);
    EXPECT_EQ(payload(), k.payload);
    EXPECT_EQ(u.userCommandLabel, k.label);
    // Each item that prepares a command leaves selectedNozzle empty, unlike the preset item, which
    // keeps it for its window.
    EXPECT_EQ(console().consoleState.selectedNozzle, "");
  }
  EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();

  // Removing a nozzle names it by number.
  forgetCommand();
  click("Img_Beak__42");
  trigger("Mnu_DesconfigurarBico");
  // The nozzle number goes into userCommandNumber1 with code 0x20, not into the payload digits.
  EXPECT_EQ(console().ZMR.userCommand.userCommandCode, 0x20);
  EXPECT_EQ(console().ZMR.userCommand.userCommandNumber1, 42);
  EXPECT_EQ(console().ZMR.userCommand.userCommandLabel, "Desconfigurar Bico");
}

// The title and the wireless item are refilled from the model on each click. With wireless visible
// and state letter 'L', nozzle 12 offers to disable wireless.
TEST_F(NozzlePopup, TitleAndWirelessItemFollowTheNozzle) {
  allowEdit();
  Beak& b = console().model.BEAK[11];
  b.wirelessVisible = true;
  b.stateLetter = 'L';
  Announce(console(), ModelSection::Nozzle, 11);
  click("Img_Beak__12");
  // The same action object is read after both clicks, so the popup updates its items in place.
  QAction* wireless = window->command("Mnu_Wireless");
  EXPECT_EQ(window->command("Mnu_BicoTitulo")->text(), "===== Bico 12 =====");
  EXPECT_EQ(wireless->text(), "Desabilitar Wireless");
  EXPECT_TRUE(wireless->isEnabled());

  // A nozzle the device does not know: the wireless item cannot be used.
  b.wirelessVisible = false;
  b.stateLetter = 'N';
  // No Announce follows the model change, so the new caption and the disabled state come from the
  // click reading the model. Clicking the label instead of the picture opens the same popup.
  click("Lbl_Beak__12");
  EXPECT_EQ(wireless->text(), "Habilitar Wireless");
  EXPECT_FALSE(wireless->isEnabled());
  // Triggering the disabled item anyway requests no command.
  trigger("Mnu_Wireless");
  EXPECT_FALSE(commandRequested());
}

// The first list stays visible in every mode. The editing items are visible only when the access
// mode is Edit and the device reports a logged-in user.
TEST_F(NozzlePopup, ReadOnlyShowsOnlyTheItemsThatChangeNothing) {
  const char* always[] = {"Mnu_BicoTitulo", "Mnu_Informacoes", "Mnu_Preset",
                          "Mnu_HabilitarSensorVtg", "Mnu_DesabilitarSensorVtg"};
  const char* editing[] = {"Mnu_Modo",
                           "Mnu_AlterarPreco",
                           "Mnu_InverterBicos",
                           "Mnu_Wireless",
                           "Mnu_ConfigurarSensorVtg",
                           "Mnu_DesconfigurarSensorVtg",
                           "Mnu_DesconfigurarBico"};
  // Edit mode without a user logged in on the device is still read-only.
  const struct {
    int32_t access;
    bool loggedIn;
    bool edit;
  } modes[] = {{Access::Edit, true, true},
               {Access::ReadOnly, true, false},
               {Access::Edit, false, false},
               {Access::Edit, true, true}};
  // The last row repeats Edit after a read-only row, which checks that the editing items come back
  // once editing is allowed again.
  for (const auto& m : modes) {
    SCOPED_TRACE(testing::Message() << m.access << " " << m.loggedIn);
    console().consoleState.AccessMode = m.access;
    if (m.loggedIn) {
      // The logged-in state is the DeviceLoggedIn bit of RequestFlags, set or cleared without
      // touching the other bits.
      console().ZMR.RequestFlags |= Request::DeviceLoggedIn;
    } else {
      console().ZMR.RequestFlags &= ~Request::DeviceLoggedIn;
    }
    click("Img_Beak__05");
    ASSERT_TRUE(beakPopup()->isVisible());
    for (const char* name : always) EXPECT_TRUE(window->command(name)->isVisible()) << name;
    for (const char* name : editing) EXPECT_EQ(window->command(name)->isVisible(), m.edit) << name;
  }
}

// Once Bloqueado on nozzle 05 is requested, a click on nozzle 06 opens no popup and only shows the
// pending-task message.
TEST_F(NozzlePopup, APendingTaskRefusesTheClick) {
  allowEdit();
  click("Img_Beak__05");
  trigger("Mnu_Bloqueado");
  ASSERT_TRUE(commandRequested());
  click("Img_Beak__06");
  EXPECT_FALSE(beakPopup()->isVisible());
  EXPECT_EQ(messages,
            QStringList({"Já existe uma tarefa em andamento... Tente novamente mais tarde..."}));
  EXPECT_EQ(payload(), "0503");  // the pending command is kept

  // Read-only nothing is sent, so nothing is refused.
  messages.clear();
  console().consoleState.AccessMode = Access::ReadOnly;
  // In read-only mode the same click opens the popup, even though the command is still pending.
  click("Img_Beak__06");
  EXPECT_TRUE(beakPopup()->isVisible());
  EXPECT_TRUE(messages.isEmpty());
}

// Inversion first asks the user through the shell; the question is recorded as the title and the
// text joined by '|'.
TEST_F(NozzlePopup, InversionTakesTheSecondClickedNozzle) {
  allowEdit();
  shell.answer = false;
  click("Img_Beak__03");
  trigger("Mnu_InverterBicos");
  ASSERT_EQ(shell.asked.size(), 1u);
  EXPECT_EQ(shell.asked[0],
            "Inversão de Bicos|Clique no bico que deseja inverter ou cancele a operação");
  EXPECT_EQ(console().ZMR.userCommand.userCommandCode, 0);  // "Não" gives it up

  // After a yes, the inversion waits for a second nozzle click and requests nothing yet.
  shell.answer = true;
  click("Img_Beak__03");
  trigger("Mnu_InverterBicos");
  EXPECT_FALSE(commandRequested());
  click("Lbl_Beak__07");
  EXPECT_FALSE(beakPopup()->isVisible());  // the click completes the inversion, no popup
  // The title still reads nozzle 03, which shows the second click did not fill the popup for
  // nozzle 07.
  EXPECT_EQ(window->command("Mnu_BicoTitulo")->text(), "===== Bico 03 =====");
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_TRUE(commandRequested());
  EXPECT_EQ(console().ZMR.userCommand.userCommandCode, 0x19);
  // The payload is the first nozzle followed by the second, 03 then 07, under the inversion code
  // 0x19.
  EXPECT_EQ(payload(), "0307");
}

// The card mark of nozzle 07 (BEAK[6]) opens only the card popup, with no edit access set, and
// copying the card requests no engine command.
TEST_F(NozzlePopup, CardMarkOpensTheCardPopup) {
  Beak& b = console().model.BEAK[6];
  b.cardVisible = true;
  Announce(console(), ModelSection::Nozzle, 6);
  click("Img_Card__07");
  EXPECT_TRUE(cardPopup()->isVisible());
  EXPECT_FALSE(beakPopup()->isVisible());
  EXPECT_EQ(window->command("Mnu_CartaoTitulo")->text(), "===== Bico 07 =====");
  trigger("Mnu_CartaoCopiar");
  EXPECT_FALSE(commandRequested());
}

TEST_F(NozzlePopup, PresetHandsTheNozzleToThePresetWindow) {
  allowEdit();
  auto* preset = new QWidget();  // stands in for the preset window
  app->windows().addChild(WindowId::Preset, preset);
  click("Img_Beak__05");
  trigger("Mnu_Preset");
  // The preset item writes the nozzle's two digits into the preset window's Lbl_BeakNum and shows
  // that window instead of requesting a command.
  EXPECT_EQ(ControlText(console(), WindowId::Preset, "Lbl_BeakNum"), "05");
  EXPECT_TRUE(app->windows().isWindowVisible(WindowId::Preset));
  EXPECT_FALSE(commandRequested());
  EXPECT_EQ(console().consoleState.selectedNozzle, "05");  // kept for the preset window
}

TEST_F(NozzlePopup, InformationWritesTheNozzleForItsWindow) {
  allowEdit();
  // With model text "ZEL" and firmware 700, the information item still writes the nozzle number
  // into the NozzleInfo window, but it shows the firmware error and requests nothing.
  console().ZMR.modelText = "ZEL";
  console().ZMR.firmwareVersion = 700;
  click("Img_Beak__21");
  trigger("Mnu_Informacoes");
  EXPECT_EQ(ControlText(console(), WindowId::NozzleInfo, "Lbl_BeakNum"), "21");
  EXPECT_EQ(messages, QStringList({"Erro, atualize a versão do firmware"}));
  EXPECT_FALSE(commandRequested());
}

}  // namespace
}  // namespace zmr
