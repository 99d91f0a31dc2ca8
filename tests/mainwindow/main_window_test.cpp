// The main window offscreen: its controls found by name, drawn from the model the engine writes.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>

#include "engine/access_mode.h"
#include "link/connect_procedure.h"
#include "mainwindow/model_binding.h"
#include "resources/pictures.h"
#include "window_fixture.h"

namespace zmr {
namespace {

using MainWindow = test::WindowFixture;

// Both helpers return an empty string for a null widget, so a control that is not found fails the
// comparison instead of crashing the run.
QString Tip(QWidget* w) { return w ? w->toolTip() : QString(); }
// The "picture" property holds the name of the picture a control shows, so tests compare names
// instead of pixels.
QString Picture(QWidget* w) { return w ? w->property("picture").toString() : QString(); }

// Before any status arrives every cell shows "SNCONFIG" with the "Não Configurado" hint and a
// pointing-hand cursor; its number label is bold and zero-padded to two digits, from "01" to "99".
TEST_F(MainWindow, CellsCarryTheirNamesAndFirstLook) {
  auto* picture = find<QLabel>("Img_Beak__07");
  EXPECT_EQ(Picture(picture), "SNCONFIG");
  EXPECT_EQ(Tip(picture), "Bico 7: Não Configurado");
  EXPECT_EQ(picture->cursor().shape(), Qt::PointingHandCursor);
  const std::pair<const char*, const char*> numbers[] = {
      {"Lbl_Beak__01", "01"}, {"Lbl_Beak__07", "07"}, {"Lbl_Beak__09", "09"},
      {"Lbl_Beak__10", "10"}, {"Lbl_Beak__42", "42"}, {"Lbl_Beak__99", "99"}};
  for (const auto& [name, text] : numbers) {
    auto* label = find<QLabel>(name);
    EXPECT_EQ(label->text(), text) << name;
    EXPECT_TRUE(label->font().bold()) << name;
  }
  EXPECT_EQ(Tip(find("Lbl_Beak__07")), "Bico 7: Não Configurado");
  EXPECT_EQ(Tip(find("Img_Vtgd__07")), "Bico 7: Não Configurado");
  // Before any card is read, the card hint carries sixteen question marks in place of the
  // identifier.
  EXPECT_EQ(Tip(find("Img_Card__07")), "Cartão VTG: ????????????????");
  EXPECT_EQ(Picture(find("Img_Wifi__07")), "IMGWIFI");
  EXPECT_EQ(Picture(find("Img_Vtgd__07")), "IMGVTG");
  EXPECT_EQ(Picture(find("Img_Card__07")), "IMGCARD");
  // The value label starts at "0000,00" in 7-point dark grey (60, 60, 60).
  auto* value = find<QLabel>("Lbl_BSup__07");
  EXPECT_EQ(value->text(), "0000,00");
  EXPECT_EQ(value->font().pointSize(), 7);
  EXPECT_EQ(value->palette().color(QPalette::WindowText), QColor(60, 60, 60));
  // Every widget of an unshown window reports isVisible() false, so the hidden marks mean
  // something only after showAt; the beak picture being visible proves the window is up.
  showAt(1280, 900);
  for (const char* hidden : {"Img_Wifi__07", "Img_Vtgd__07", "Img_Card__07", "Lbl_BSup__07"}) {
    EXPECT_FALSE(find(hidden)->isVisible()) << hidden;
  }
  EXPECT_TRUE(picture->isVisible());
}

// Panel n sits at row (n-1)/20, column (n-1)%20 of a 5 by 20 grid, the same places
// NozzleCellPosition gives: "Panel21" starts row 1 and "Panel99" ends at (4, 18). The 99 items
// leave one slot empty.
TEST_F(MainWindow, CellsFillTheTwentyByFiveGridInNumberOrder) {
  auto* panel = find("BeakPanel");
  auto* grid = qobject_cast<QGridLayout*>(panel->layout());
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->rowCount(), 5);
  EXPECT_EQ(grid->columnCount(), 20);
  const struct {
    int row, column;
    const char* panel;
  } cases[] = {{0, 0, "Panel1"}, {0, 19, "Panel20"}, {1, 0, "Panel21"}, {4, 18, "Panel99"}};
  for (const auto& k : cases) {
    QLayoutItem* item = grid->itemAtPosition(k.row, k.column);
    ASSERT_NE(item, nullptr) << k.panel;
    EXPECT_EQ(item->widget()->objectName(), k.panel);
  }
  EXPECT_EQ(grid->itemAtPosition(4, 19), nullptr);  // the hundredth slot stays empty
  EXPECT_EQ(window->findChild<QWidget*>("Panel100"), nullptr);
  EXPECT_EQ(grid->count(), 99);
  // Every cell holds its six controls.
  auto* cell = find("Panel42");
  for (const char* name : {"Img_Beak__42", "Img_Wifi__42", "Img_Vtgd__42", "Img_Card__42",
                           "Lbl_Beak__42", "Lbl_BSup__42"}) {
    EXPECT_NE(cell->findChild<QLabel*>(name), nullptr) << name;
  }
  // The cells share the grid equally.
  showAt(1010, 785);
  for (const char* other : {"Panel2", "Panel20", "Panel81", "Panel99"}) {
    EXPECT_NEAR(find("Panel1")->width(), find(other)->width(), 1) << other;
    EXPECT_NEAR(find("Panel1")->height(), find(other)->height(), 1) << other;
  }
}

// One letter per nozzle in order: in "LLAB" the L of nozzle 1 gives "SLIVRE", the A of nozzle 3
// "SABAST", the B of nozzle 4 "SBLOQ", and nozzle 5, past the end, "SNCONFIG". After a status the
// hint reads "Não configurado" with a small c, unlike the first look's "Não Configurado".
TEST_F(MainWindow, AStatusAnswerRedrawsTheCells) {
  showAt(1280, 900);
  feedStatus("LLAB");
  const struct {
    const char* picture;
    const char* shows;
    const char* hint;
  } cases[] = {
      {"Img_Beak__01", "SLIVRE", "Bico 1: Livre"},
      {"Img_Beak__03", "SABAST", "Bico 3: Abastecendo"},
      {"Img_Beak__04", "SBLOQ", "Bico 4: Bloqueado"},
      {"Img_Beak__05", "SNCONFIG", "Bico 5: Não configurado"},
  };
  for (const auto& k : cases) {
    auto* label = find<QLabel>(k.picture);
    EXPECT_EQ(Picture(label), k.shows) << k.picture;
    EXPECT_EQ(Tip(label), k.hint) << k.picture;
    // The pixmap on screen is that picture, drawn at the label's size.
    EXPECT_EQ(label->pixmap().cacheKey(),
              ConsolePicture(k.shows, label->contentsRect().size()).cacheKey())
        << k.picture;
  }
  // The number label shares the beak hint; the wireless and sensor marks add their own suffix to
  // it.
  EXPECT_EQ(Tip(find("Lbl_Beak__03")), "Bico 3: Abastecendo");
  EXPECT_EQ(Tip(find("Img_Wifi__03")), "Bico 3: Abastecendo (wireless habilitada)");
  EXPECT_EQ(Tip(find("Img_Vtgd__03")), "Bico 3: Abastecendo (Vexatag habilitado)");
  // A fuelling nozzle shows its value label; an unconfigured one keeps it hidden.
  EXPECT_TRUE(find("Lbl_BSup__03")->isVisible());
  EXPECT_FALSE(find("Lbl_BSup__05")->isVisible());

  // Marks and value follow the model.
  Beak& b = console().model.BEAK[2];
  b.wirelessVisible = true;
  b.cardVisible = true;
  b.cardHint = "Cartão VTG: 00000000000000AB";
  b.sensorPicture = "IMGVTGFAIL";
  b.sensorVisible = true;
  b.valueText = "0012,50";
  // Changes to the model reach the widgets through Announce, which names the section and the same
  // zero-based index; the six fields written above then show in the marks, the card hint, the
  // sensor picture and the value text.
  Announce(console(), ModelSection::Nozzle, 2);
  EXPECT_TRUE(find("Img_Wifi__03")->isVisible());
  EXPECT_TRUE(find("Img_Card__03")->isVisible());
  EXPECT_EQ(Tip(find("Img_Card__03")), "Cartão VTG: 00000000000000AB");
  EXPECT_EQ(Picture(find("Img_Vtgd__03")), "IMGVTGFAIL");
  EXPECT_EQ(find<QLabel>("Lbl_BSup__03")->text(), "0012,50");
  EXPECT_FALSE(find("Img_Wifi__04")->isVisible());  // only the announced nozzle changed
}

// Each hover is a QEnterEvent sent straight to the control, carrying one point in the control's,
// the window's and screen coordinates; the selection is then read from the console state, not from
// the widget.
TEST_F(MainWindow, HoverSelectsNozzleAndElementFromTheControlName) {
  showAt(1280, 900);
  const struct {
    const char* control;
    const char* nozzle;
    const char* element;
  } cases[] = {{"Lbl_BSup__13", "13", "BSup"},
               {"Img_Beak__07", "07", "Beak"},
               {"Lbl_Beak__42", "42", "Beak"}};
  for (const auto& k : cases) {
    QWidget* w = find(k.control);
    QEnterEvent enter(QPointF(1, 1), w->mapTo(window.get(), QPointF(1, 1)),
                      w->mapToGlobal(QPointF(1, 1)));
    QCoreApplication::sendEvent(w, &enter);
    EXPECT_EQ(console().consoleState.selectedNozzle, k.nozzle) << k.control;
    EXPECT_EQ(console().consoleState.selectedElement, k.element) << k.control;
  }
}

TEST_F(MainWindow, ClicksOnTheCellOpenTheNozzleExceptOnTheWirelessMark) {
  showAt(1280, 900);
  // BEAK[6] is nozzle 7; all four optional controls are made visible first, since a hidden widget
  // receives no clicks.
  Beak& b = console().model.BEAK[6];
  b.wirelessVisible = b.sensorVisible = b.cardVisible = b.valueVisible = true;
  Announce(console(), ModelSection::Nozzle, 6);
  QSignalSpy clicked(window.get(), &TForm1::nozzleClicked);
  for (const char* name :
       {"Img_Beak__07", "Img_Vtgd__07", "Img_Card__07", "Lbl_Beak__07", "Lbl_BSup__07"}) {
    // The spy is emptied before each click so that exactly one emission, carrying the one-based
    // number 7, is counted per control.
    clicked.clear();
    QTest::mouseClick(find(name), Qt::LeftButton);
    ASSERT_EQ(clicked.count(), 1) << name;
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 7) << name;
  }
  clicked.clear();
  // A click on the wireless mark emits nothing, and after a click on the card mark "Card" is the
  // selected element.
  QTest::mouseClick(find("Img_Wifi__07"), Qt::LeftButton);
  EXPECT_EQ(clicked.count(), 0);
  QTest::mouseClick(find("Img_Card__07"), Qt::LeftButton);
  EXPECT_EQ(console().consoleState.selectedElement, "Card");
}

// Modes 1 and 2 append a bracketed mode name right after "Quenvaltor|", with no space before the
// bar, and mode 0 drops it again; the Ethernet link instead adds " | [ETHERNET]", with a space on
// each side of the bar.
TEST_F(MainWindow, TitleFollowsTheAccessMode) {
  const std::pair<int, QString> cases[] = {
      {1, "ZMRConsole Vr 1.6.12 | Quenvaltor| [MODO CONSULTA]"},
      {2, "ZMRConsole Vr 1.6.12 | Quenvaltor| [MODO EDIÇÃO]"},
      {0, "ZMRConsole Vr 1.6.12 | Quenvaltor"},
  };
  EXPECT_EQ(window->windowTitle(), "ZMRConsole Vr 1.6.12 | Quenvaltor");
  for (const auto& [mode, title] : cases) {
    SetAccessMode(console(), mode);
    EXPECT_EQ(window->windowTitle(), title) << mode;
  }
  ChooseEthernetLink(console());
  EXPECT_EQ(window->windowTitle(), "ZMRConsole Vr 1.6.12 | Quenvaltor | [ETHERNET]");
}

// Each command's expected enabled state ('1' on, '0' off) after each step of
// Disconnected (at start) -> ReadOnly -> Edit -> Disconnected -> Edit -> ReadOnly -> Edit.
// "Colar" shows what a state that leaves a command alone does: edit keeps what came before.
TEST_F(MainWindow, MenusAndToolbarFollowTheThreeStates) {
  // Character number step of each string is the expected state after that step. "Mnu_Colar" is
  // "0110011": off at start, on in ReadOnly, kept on by Edit, off on disconnect, kept off by Edit,
  // on in ReadOnly, kept on by Edit.
  const struct {
    const char* name;
    const char* states;
  } cases[] = {
      {"Mnu_Desconectar", "0110111"},
      {"Mnu_ConectarEthernet", "1001000"},
      {"Mnu_ConectarRS232", "1001000"},
      {"Mnu_Certificado", "1111111"},
      {"Mnu_CarregarArquivo", "1111111"},
      {"Mnu_Logoff", "0010101"},
      {"Mnu_Copiar", "1011101"},
      {"Mnu_Colar", "0110011"},
      {"Mnu_Bloquear", "0010101"},
      {"Mnu_Desbloquear", "0010101"},
      {"Mnu_Protocolo", "0010101"},
      {"Mnu_Desligamento", "0010101"},
      {"Mnu_Rede", "0010101"},
      {"Mnu_Janelas", "0010101"},
      {"Mnu_Ativacoes", "0010101"},
      {"Mnu_Ponteiros", "0010101"},
      {"Mnu_Configuracao", "0010101"},
      {"Mnu_Iniciar", "1111111"},
      {"Mnu_Sobre", "1111111"},
      {"ToolButton1", "0110111"},
      {"ToolButton5", "0110111"},
      {"ToolButton10", "0110111"},
      {"ToolButton3", "0110111"},
      {"ToolButton8", "0110111"},
      {"ToolButton9", "0110111"},
      {"ToolButton11", "0110111"},
      {"ToolButton2", "0010101"},
      {"ToolButton4", "0010101"},
      {"ToolButton6", "0010101"},
      {"ToolButton7", "0010101"},
      {"ToolButton13", "0010101"},
      {"ToolButton12", "1111111"},
  };
  // The null first step checks the state the window starts in, before any call.
  void (*const steps[])(Console&) = {nullptr,
                                     EnableReadOnlyCommands,
                                     EnableEditCommands,
                                     ResetToDisconnected,
                                     EnableEditCommands,
                                     EnableReadOnlyCommands,
                                     EnableEditCommands};
  // A hidden action reads as disabled whatever it was given; shown, the two hidden buttons
  // ("Downloads", "Atualização") follow the states like the others.
  for (const char* hidden : {"Act_ToolButton11", "Act_ToolButton12"}) {
    find<QAction>(hidden)->setVisible(true);
  }
  for (size_t step = 0; step < std::size(steps); ++step) {
    if (steps[step]) steps[step](console());
    for (const auto& k : cases) {
      const bool on = k.states[step] == '1';
      // Names starting with 'T' are toolbar buttons, checked as QToolButton widgets; the rest are
      // menu QActions.
      if (k.name[0] == 'T') {
        EXPECT_EQ(find<QToolButton>(k.name)->isEnabled(), on) << k.name << " step " << step;
      } else {
        EXPECT_EQ(find<QAction>(k.name)->isEnabled(), on) << k.name << " step " << step;
      }
    }
  }
}

// The table gives "Mnu_Certificado" and "ToolButton12" Unchanged for Disconnected, so after being
// switched off by hand they stay off through ResetToDisconnected, and ReadOnly, which names them
// On, brings them back.
TEST_F(MainWindow, AStateThatLeavesACommandAloneKeepsWhatItHad) {
  find<QAction>("Act_ToolButton12")->setVisible(true);
  EnableEditCommands(console());
  find<QAction>("Mnu_Certificado")->setEnabled(false);
  find<QAction>("Act_ToolButton12")->setEnabled(false);
  ResetToDisconnected(console());
  EXPECT_FALSE(find<QAction>("Mnu_Certificado")->isEnabled());
  EXPECT_FALSE(find<QAction>("Act_ToolButton12")->isEnabled());
  EnableReadOnlyCommands(console());
  EXPECT_TRUE(find<QAction>("Mnu_Certificado")->isEnabled());
  EXPECT_TRUE(find<QAction>("Act_ToolButton12")->isEnabled());
}

// The cases follow the order of the toolbar's actions, so a button moved in the bar fails at its
// new index; a null hint leaves the tool tip unchecked.
TEST_F(MainWindow, ToolbarButtonsInOrderWithCaptionsAndHints) {
  const struct {
    const char* name;
    const char* caption;
    const char* hint;  // nullptr: none of its own
  } cases[] = {
      {"ToolButton1", "Abastecimentos", "Leitura de abastecimentos armazenados"},
      {"ToolButton5", "Informações", "Dados de versão do equipamento"},
      {"ToolButton10", "Firmware", nullptr},
      {"ToolButton3", "Arquivos", "Download de arquivos de dados"},
      {"ToolButton8", "Identificadores", "Manipulação de identificadores"},
      {"ToolButton4", "Diagnósticos", "Diagnóstico da instalação"},
      {"ToolButton2", "Terminal", "Terminal de comandos"},
      {"ToolButton6", "Wireless", nullptr},
      {"ToolButton7", "Configuração", nullptr},
      {"ToolButton9", "Visualização", nullptr},
      {"ToolButton13", "Linquaris", nullptr},
      {"ToolButton11", "Downloads", nullptr},
      {"ToolButton12", "Atualização", nullptr},
  };
  auto* bar = find<QToolBar>("ToolBar1");
  const QList<QAction*> actions = bar->actions();
  ASSERT_EQ(actions.size(), static_cast<qsizetype>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    // widgetForAction gives the widget the toolbar made for each action; the cast yields null
    // unless that widget is a QToolButton.
    auto* button =
        qobject_cast<QToolButton*>(bar->widgetForAction(actions[static_cast<qsizetype>(i)]));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->objectName(), cases[i].name);
    EXPECT_EQ(button->text(), cases[i].caption) << cases[i].name;
    if (cases[i].hint) {
      EXPECT_EQ(button->toolTip(), cases[i].hint) << cases[i].name;
    }
  }
  // Buttons 11 and 12 are in the bar but stay hidden once the window is shown; button 9 is
  // checkable, and clicking it toggles the view panel, as
  // ViewPanelTogglesAndItsGridFollowsTheModel shows.
  showAt(1280, 900);
  EXPECT_TRUE(find("ToolButton1")->isVisible());
  EXPECT_FALSE(find("ToolButton11")->isVisible());
  EXPECT_FALSE(find("ToolButton12")->isVisible());
  EXPECT_TRUE(find<QToolButton>("ToolButton9")->isCheckable());
}

TEST_F(MainWindow, MenuItemsWithTheirCaptions) {
  const std::pair<const char*, const char*> cases[] = {
      {"Mnu_Iniciar", "Iniciar"},
      {"Mnu_Desconectar", "Desconectar"},
      {"Mnu_ConectarEthernet", "Conectar Ethernet"},
      {"Mnu_ConectarRS232", "Conectar RS-232"},
      {"Mnu_Certificado", "Certificado"},
      {"Mnu_CarregarArquivo", "Carregar de arquivo"},
      {"Mnu_Logoff", "Logoff"},
      {"Mnu_Copiar", "Copiar"},
      {"Mnu_Colar", "Colar"},
      {"Mnu_Bloquear", "Bloquear"},
      {"Mnu_Desbloquear", "Desbloquear"},
      {"Mnu_Protocolo", "Protocolo"},
      {"Mnu_ProtQuenvaltor", "Quenvaltor"},
      {"Mnu_ProtCBC", "CBC"},
      {"Mnu_ProtCPI", "CPI"},
      {"Mnu_ProtDesativar", "Desativar"},
      {"Mnu_ProtAjuda", "Ajuda"},
      {"Mnu_Desligamento", "Desligamento"},
      {"Mnu_DesligarEquipamento", "Desligar equipamento"},
      {"Mnu_ReiniciarEquipamento", "Reiniciar equipamento"},
      {"Mnu_Tecla", "Tecla"},
      {"Mnu_PermitirDesligamento", "Permitir desligamento"},
      {"Mnu_NaoPermitirDesligamento", "Não permitir desligamento"},
      {"Mnu_Rede", "Rede"},
      {"Mnu_AlterarIp", "Alterar Ip"},
      {"Mnu_RedeConfiguracoes", "Configurações"},
      {"Mnu_ServidorRemoto", "Servidor Remoto"},
      {"Mnu_Janelas", "Janelas"},
      {"Mnu_JanAbastecimentos", "Abastecimentos"},
      {"Mnu_JanTerminal", "Terminal"},
      {"Mnu_JanDiagnosticos", "Diagnósticos"},
      {"Mnu_JanArquivos", "Arquivos"},
      {"Mnu_Ponteiros", "Ponteiros"},
      {"Mnu_Sincronizar", "Sincronizar"},
      {"Mnu_PonteirosAjuda", "Ajuda"},
      {"Mnu_Configuracao", "Configuração"},
      {"Mnu_Limpar", "Limpar"},
      {"Mnu_Ativacoes", "Ativações"},
      {"Mnu_Medidor", "Medidor"},
      {"Mnu_AtivarReconciliacao", "Ativar Reconciliação Medidor"},
      {"Mnu_DesativarReconciliacao", "Desativar Reconciliação Medidor"},
      {"Mnu_SelecaoPrecoVtg", "Selecão de Preço VTG"},
      {"Mnu_AtivarSelecaoPreco", "Ativar Selecão de Preço VTG"},
      {"Mnu_DesativarSelecaoPreco", "Desativar Selecão de Preço VTG"},
      {"Mnu_Sobre", "Sobre"},
  };
  for (const auto& [name, caption] : cases) {
    auto* action = find<QAction>(name);
    if (action) {
      EXPECT_EQ(action->text(), caption) << name;
    }
  }
  EXPECT_EQ(find<QAction>("Mnu_Sincronizar")->toolTip(),
            "Função permite que apenas novos abastecimentos sejam informados para o Software");
  // Of the three network items only "Alterar Ip" is visible; the two others exist but are hidden.
  EXPECT_FALSE(find<QAction>("Mnu_RedeConfiguracoes")->isVisible());
  EXPECT_FALSE(find<QAction>("Mnu_ServidorRemoto")->isVisible());
  EXPECT_TRUE(find<QAction>("Mnu_AlterarIp")->isVisible());
}

// onOpenConnection is called with false for Ethernet and true for RS-232, in trigger order.
TEST_F(MainWindow, IniciarCommands) {
  std::vector<bool> opened;
  window->onOpenConnection = [&](bool serial) { opened.push_back(serial); };
  find<QAction>("Mnu_ConectarEthernet")->trigger();
  find<QAction>("Mnu_ConectarRS232")->trigger();
  EXPECT_EQ(opened, (std::vector<bool>{false, true}));

  // "Desconectar": the menus go back to disconnected and the cells to their first look.
  EnableEditCommands(console());
  // "LA" makes nozzle 2 fuel, giving a picture the disconnect must reset.
  feedStatus("LA");
  ASSERT_EQ(Picture(find("Img_Beak__02")), "SABAST");
  find<QAction>("Mnu_Desconectar")->trigger();
  EXPECT_FALSE(find<QAction>("Mnu_Desconectar")->isEnabled());
  EXPECT_TRUE(find<QAction>("Mnu_ConectarEthernet")->isEnabled());
  // Disconnecting brings back the first-look hint with the capital C, not the hint a status
  // writes.
  EXPECT_EQ(Picture(find("Img_Beak__02")), "SNCONFIG");
  EXPECT_EQ(Tip(find("Img_Beak__02")), "Bico 2: Não Configurado");
}

// Edit mode enables these buttons, but with no link each press only writes the refusal in red; the
// footer text is emptied first so each button's own message is checked, and indexOf is used
// because the message follows a prefix ending in " - ".
TEST_F(MainWindow, WorkWindowsAreRefusedWithoutALink) {
  EnableEditCommands(console());
  for (const char* button : {"ToolButton10", "ToolButton1", "ToolButton13"}) {
    console().model.footer.message.clear();
    QTest::mouseClick(find(button), Qt::LeftButton);
    EXPECT_NE(find<QLabel>("Lbl_Msg")->text().indexOf(" - Não há conexão com o concentrador !"), -1)
        << button;
    EXPECT_EQ(console().model.footer.colour, Colour::Red) << button;
  }
}

TEST_F(MainWindow, FooterShowsTheMessageInItsColourAndThePort) {
  auto* msg = find<QLabel>("Lbl_Msg");
  auto* port = find<QLabel>("Label11");
  EXPECT_EQ(msg->text(), "");
  EXPECT_EQ(port->text(), "Porta: ");
  // The text lands after a prefix and " - ", shown as plain text so the markup appears literally;
  // the fifth argument sets the font to 10 points, and without it the size is 8.
  ShowStatusMessage(console(), "<b>Erro</b>: sem resposta", Colour::Red, 2000, 10);
  EXPECT_TRUE(msg->text().endsWith(" - <b>Erro</b>: sem resposta"));
  EXPECT_EQ(msg->textFormat(), Qt::PlainText);
  EXPECT_EQ(msg->palette().color(QPalette::WindowText), ToQColor(Colour::Red));
  EXPECT_NE(ToQColor(Colour::Red), ToQColor(Colour::Black));
  EXPECT_EQ(msg->font().pointSize(), 10);
  ShowStatusMessage(console(), "Configuração gravada", Colour::Blue, 2000);
  EXPECT_EQ(msg->palette().color(QPalette::WindowText), ToQColor(Colour::Blue));
  EXPECT_EQ(msg->font().pointSize(), 8);

  // Its deadline passed, the housekeeping empties it.
  console().consoleState.footerDeadline = console().tick - 1;
  ExpireStatusMessage(console());
  EXPECT_EQ(msg->text(), "");
  EXPECT_EQ(msg->palette().color(QPalette::WindowText), ToQColor(Colour::Black));

  // Port 1771 is shown as its number, while 5000 shows "Desconhecida".
  OnSocketConnected(console(), 1771);
  EXPECT_EQ(port->text(), "Porta: 1771");
  OnSocketConnected(console(), 5000);
  EXPECT_EQ(port->text(), "Porta: Desconhecida");
}

// Read-only mode enables ToolButton9; the panel starts hidden and the 40-row, 3-column grid
// selects whole rows.
TEST_F(MainWindow, ViewPanelTogglesAndItsGridFollowsTheModel) {
  showAt(1280, 900);
  EnableReadOnlyCommands(console());
  auto* panel = find("Pl_Visualize");
  auto* grid = find<QTableWidget>("StringGrid1");
  EXPECT_FALSE(panel->isVisible());
  ASSERT_EQ(grid->rowCount(), 40);
  ASSERT_EQ(grid->columnCount(), 3);
  EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "Bico");
  EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "Valor");
  EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), "Identificador");
  EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
  QTest::mouseClick(find("ToolButton9"), Qt::LeftButton);
  EXPECT_TRUE(panel->isVisible());

  console().model.viewGrid[0] = {"5", "0012,50", ""};
  console().model.viewGrid[1] = {"7", "0003,10", "00000000000000AB"};
  // Announce with index -1 redraws both rows written above, not just one of them.
  Announce(console(), ModelSection::ViewGrid, -1);
  EXPECT_EQ(grid->item(0, 0)->text(), "5");
  EXPECT_EQ(grid->item(0, 1)->text(), "0012,50");
  EXPECT_EQ(grid->item(1, 2)->text(), "00000000000000AB");
  // ClearViewGrid empties the cells but keeps the items, so item(1, 2) still exists and reads "".
  ClearViewGrid(console());
  EXPECT_EQ(grid->item(1, 2)->text(), "");

  // Double-clicking a row offers to copy its identifier.
  console().model.viewGrid[1] = {"7", "0003,10", "00000000000000AB"};
  Announce(console(), ModelSection::ViewGrid, 1);
  // The click targets the centre of row 1's first cell, in viewport coordinates.
  const QPoint at = grid->visualItemRect(grid->item(1, 0)).center();
  // As the window system delivers a double click: press, release, then the double-click event.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
  QMouseEvent twice(QEvent::MouseButtonDblClick, at, grid->viewport()->mapToGlobal(at),
                    Qt::LeftButton, Qt::LeftButton, {});
  QCoreApplication::sendEvent(grid->viewport(), &twice);
  // The double click opens "Pop_ViewGrid" with a single action that copies the row's identifier
  // column.
  auto* popup = find<QMenu>("Pop_ViewGrid");
  ASSERT_TRUE(popup->isVisible());
  ASSERT_EQ(popup->actions().size(), 1);
  EXPECT_EQ(popup->actions()[0]->text(), "Copiar Cartão");
  // The clipboard is cleared first so that its text can only come from the popup's action.
  QApplication::clipboard()->clear();
  popup->actions()[0]->trigger();
  popup->close();
  EXPECT_EQ(QApplication::clipboard()->text(), "00000000000000AB");

  QTest::mouseClick(find("ToolButton9"), Qt::LeftButton);
  EXPECT_FALSE(panel->isVisible());
}

// Double-clicking the title swaps the full panel for the thin bar, double-clicking the bar swaps
// back, and the two buttons do the same with a single click.
TEST_F(MainWindow, StatusPanelCollapsesToAThinBarAndComesBack) {
  showAt(1280, 900);
  auto* status = find("PanelBaseStatus");
  auto* thin = find("Pl_StatusCollapsed");
  EXPECT_TRUE(status->isVisible());
  EXPECT_FALSE(thin->isVisible());
  QTest::mouseDClick(find("Pl_StatusTitle"), Qt::LeftButton);
  EXPECT_FALSE(status->isVisible());
  EXPECT_TRUE(thin->isVisible());
  QTest::mouseDClick(thin, Qt::LeftButton);
  EXPECT_TRUE(status->isVisible());
  EXPECT_FALSE(thin->isVisible());
  QTest::mouseClick(find("Btn_StatusHide"), Qt::LeftButton);
  EXPECT_FALSE(status->isVisible());
  QTest::mouseClick(find("Btn_StatusShow"), Qt::LeftButton);
  EXPECT_TRUE(status->isVisible());
}

// Captions and pictures are numbered 1 to 7 in legend order, "Lbl_Legend" and "Img_Legend"
// followed by the number; QByteArray::number builds that suffix.
TEST_F(MainWindow, LegendInItsOrderWithWhiteBoldCaptions) {
  const std::pair<const char*, const char*> legend[] = {
      {"SABAST", "Abastecendo"}, {"SBLOQ", "Bloqueado"}, {"SLIVRE", "Livre"},  {"SFAIL", "Falha"},
      {"SPRONTO", "Pronto"},     {"SFINAL", "Concluiu"}, {"SESPERA", "Espera"}};
  for (int i = 0; i < 7; ++i) {
    const QByteArray n = QByteArray::number(i + 1);
    auto* caption = find<QLabel>(("Lbl_Legend" + n).constData());
    EXPECT_EQ(caption->text(), legend[i].second);
    EXPECT_TRUE(caption->font().bold());
    EXPECT_EQ(caption->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(Picture(find(("Img_Legend" + n).constData())), legend[i].first);
  }
}

// Escape pressed on the window clears InversionSelecting and the waiting code 0x19, the same
// result CancelNozzleInversion gives in the logic tests.
TEST_F(MainWindow, EscapeCancelsAWaitingInversion) {
  showAt(1280, 900);
  console().consoleState.uiFlags = UiFlag::InversionSelecting;
  console().ZMR.userCommand.userCommandCode = 0x19;
  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_EQ(console().consoleState.uiFlags & UiFlag::InversionSelecting, 0);
  EXPECT_EQ(console().ZMR.userCommand.userCommandCode, 0);
}

// A resize below the minimum is clamped to 1010 by 785; the MDI area is one object, reached
// through the app's window list, through the window, and as the child "MdiArea1".
TEST_F(MainWindow, CannotBeMadeSmallerThanItsMinimum) {
  showAt(1280, 900);
  window->resize(900, 700);
  EXPECT_EQ(window->size(), QSize(1010, 785));
  EXPECT_EQ(app->windows().mdiArea(), window->mdiArea());
  EXPECT_EQ(find<QMdiArea>("MdiArea1"), window->mdiArea());
}

}  // namespace
}  // namespace zmr
