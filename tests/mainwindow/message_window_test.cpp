// The message window offscreen: one instance drawn from the model, the "0" rule, the buttons'
// actions, and keys going to the main window.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>

#include "window_fixture.h"

namespace zmr {
namespace {

using MessageWindowTest = test::WindowFixture;

// The fixture builds the message window hidden, as a separate, non-modal, always-on-top window.
// ShowWarningBox then fills it with the title "Aviso!", the information picture and a single "Ok"
// button.
TEST_F(MessageWindowTest, StartsHiddenAndShowsTheWarningBox) {
  EXPECT_FALSE(message->isVisible());
  EXPECT_TRUE(message->isWindow());
  EXPECT_FALSE(message->isModal());
  EXPECT_TRUE(message->windowFlags() & Qt::WindowStaysOnTopHint);

  // The angle brackets check that the text is shown exactly as given, because the label uses plain
  // text and does not read it as markup.
  ShowWarningBox(console(), "Arquivo <inválido>");
  ASSERT_TRUE(message->isVisible());
  EXPECT_EQ(findInMessage<QLabel>("Lbl_Title")->text(), "Aviso!");
  EXPECT_EQ(message->windowTitle(), "Aviso!");
  auto* text = findInMessage<QLabel>("Label1");
  EXPECT_EQ(text->text(), "Arquivo <inválido>");
  EXPECT_EQ(text->textFormat(), Qt::PlainText);
  EXPECT_TRUE(text->wordWrap());
  EXPECT_EQ(findInMessage("Img_Message")->property("picture").toString(), "imgInformation");
  EXPECT_EQ(findInMessage<QPushButton>("Button1")->text(), "Ok");
  EXPECT_TRUE(findInMessage("Button1")->isVisible());
  EXPECT_FALSE(findInMessage("Button2")->isVisible());  // its caption was "0"
  EXPECT_FALSE(findInMessage<QProgressBar>("ProgressBar3")->isVisible());
}

// The first action and caption go to Button2 and the second pair to Button1, so Button2 reads
// "Não" and Button1 "Sim". The trailing 3 is the kind, which picks the confirmation picture.
TEST_F(MessageWindowTest, ButtonsSitAtTheRightWithButton2AtTheEdge) {
  ShowMessageWindow(console(), "Nova Atualização", "Você deseja atualizar a versão do ZMRConsole ?",
                    0, false, MessageAction::CloseMessage, "Não", MessageAction::StartConsoleUpdate,
                    "Sim", 3);
  auto* b1 = findInMessage("Button1");
  auto* b2 = findInMessage("Button2");
  ASSERT_TRUE(b2->isVisible());
  EXPECT_EQ(findInMessage<QPushButton>("Button2")->text(), "Não");
  // Button1 starts to the left of Button2, and Button2's right edge lies within 40 pixels of the
  // window's right edge.
  EXPECT_LT(b1->mapTo(message, QPoint(0, 0)).x(), b2->mapTo(message, QPoint(0, 0)).x());
  EXPECT_GT(b2->mapTo(message, QPoint(b2->width(), 0)).x(), message->width() - 40);
}

// While a message is visible, a second ShowMessageWindow is ignored entirely: the text, the title,
// the kind-1 picture, the hidden Button2 and the position all stay as the first message set them.
TEST_F(MessageWindowTest, ASecondMessageWhileOneIsShownChangesNothing) {
  ShowMessageWindow(console(), "Primeira", "Texto um", 0, false, MessageAction::None, "0",
                    MessageAction::CloseMessage, "Ok", 1);
  const QPoint where = message->pos();
  ShowMessageWindow(console(), "Segunda", "Texto dois", 0, false, MessageAction::None, "Não",
                    MessageAction::CloseMessage, "Sim", 0);
  EXPECT_EQ(findInMessage<QLabel>("Label1")->text(), "Texto um");
  EXPECT_EQ(findInMessage<QLabel>("Lbl_Title")->text(), "Primeira");
  EXPECT_EQ(findInMessage("Img_Message")->property("picture").toString(), "imgError");
  EXPECT_FALSE(findInMessage("Button2")->isVisible());
  EXPECT_EQ(message->pos(), where);
  int instances = 0;
  // The message window has the main window as its parent but is a window of its own, so it is
  // listed among the top-level widgets; counting by object name shows that no second one was
  // built.
  for (QWidget* w : QApplication::topLevelWidgets()) instances += w->objectName() == "TFrm_Message";
  EXPECT_EQ(instances, 1);
}

TEST_F(MessageWindowTest, KindSelectsThePicture) {
  // Kinds 3 and 5 both give the confirmation picture. Kind 0 gives ImgWarning, while
  // ShowWarningBox shows imgInformation.
  const std::pair<int, const char*> cases[] = {{0, "ImgWarning"},
                                               {1, "imgError"},
                                               {2, "imgInformation"},
                                               {3, "imgConfirmation"},
                                               {5, "imgConfirmation"}};
  for (const auto& [kind, picture] : cases) {
    ShowMessageWindow(console(), "T", "x", 0, false, MessageAction::None, "0",
                      MessageAction::CloseMessage, "Ok", kind);
    EXPECT_EQ(findInMessage("Img_Message")->property("picture").toString(), picture) << kind;
    // Closing between cases is needed, because showing a message while the window is visible
    // changes nothing.
    CloseMessageWindow(console());
    EXPECT_FALSE(message->isVisible());
  }
}

TEST_F(MessageWindowTest, AButtonWithCloseMessageClosesIt) {
  ShowWarningBox(console(), "Aviso");
  ASSERT_TRUE(message->isVisible());
  // Button1 carries CloseMessage here; the click hides the window and clears both the model's
  // visible flag and its autoClose flag.
  QTest::mouseClick(findInMessage("Button1"), Qt::LeftButton);
  EXPECT_FALSE(message->isVisible());
  EXPECT_FALSE(console().model.message.visible);
  EXPECT_FALSE(console().model.message.autoClose);
  // Closed, it can show the next message.
  ShowWarningBox(console(), "Outro");
  EXPECT_TRUE(message->isVisible());
  EXPECT_EQ(findInMessage<QLabel>("Label1")->text(), "Outro");
}

TEST_F(MessageWindowTest, AButtonWithoutActionLeavesItOpenAndKeepsTheAutomaticClose) {
  // Button2 gets no action and the caption "Depois"; passing 5000 and true sets the model's
  // autoClose, which the click below must leave alone.
  ShowMessageWindow(console(), "Aviso!", "Fecha sozinho", 5000, true, MessageAction::None, "Depois",
                    MessageAction::CloseMessage, "Ok", 0);
  QTest::mouseClick(findInMessage("Button2"), Qt::LeftButton);
  EXPECT_TRUE(message->isVisible());
  EXPECT_TRUE(console().model.message.autoClose);
  // The deadline passes: the housekeeping's check closes it.
  console().model.message.closeDeadline = console().tick - 1;
  ExpireMessageWindow(console());
  EXPECT_FALSE(message->isVisible());
}

TEST_F(MessageWindowTest, AButtonWithAnActionCancelsTheAutomaticClose) {
  std::vector<MessageAction> handed;
  // The hook records each action a button hands on, so the test can see that Button1 passes
  // StartConsoleUpdate and nothing else.
  message->onAction = [&](MessageAction a) { handed.push_back(a); };
  ShowMessageWindow(console(), "Nova Atualização", "Você deseja atualizar a versão do ZMRConsole ?",
                    5000, true, MessageAction::CloseMessage, "Não",
                    MessageAction::StartConsoleUpdate, "Sim", 3);
  QTest::mouseClick(findInMessage("Button1"), Qt::LeftButton);
  EXPECT_EQ(handed, std::vector<MessageAction>{MessageAction::StartConsoleUpdate});
  // Any button with an action clears autoClose, and since this action is not CloseMessage, the
  // window stays up even after the deadline passes.
  EXPECT_FALSE(console().model.message.autoClose);
  console().model.message.closeDeadline = console().tick - 1;
  ExpireMessageWindow(console());
  EXPECT_TRUE(message->isVisible());  // no longer closes by itself
}

// The firmware sub-window is added before the message is shown. OpenFirmwareWindow on Button1
// hides the message and shows the sub-window with its top at 0 and its right edge on the MDI
// viewport's right edge.
TEST_F(MessageWindowTest, OpenFirmwareWindowShowsItTopRightAndCloses) {
  showAt(1280, 900);
  auto* firmware = new QWidget();
  firmware->resize(300, 200);
  QMdiSubWindow* sub = app->windows().addChild(WindowId::Firmware, firmware);
  ShowMessageWindow(console(), "Atualização de Firmware",
                    "O firmware do equipamento deve ser atualizado!", 0, false, MessageAction::None,
                    "0", MessageAction::OpenFirmwareWindow, "Atualizar", 0);
  QTest::mouseClick(findInMessage("Button1"), Qt::LeftButton);
  EXPECT_FALSE(message->isVisible());
  ASSERT_TRUE(sub->isVisible());
  EXPECT_EQ(sub->y(), 0);
  EXPECT_EQ(sub->x() + sub->width(), window->mdiArea()->viewport()->width());
}

TEST_F(MessageWindowTest, KeysGoToTheMainWindow) {
  ShowWarningBox(console(), "Aviso");
  // The inversion-selecting flag and the command code 0x19, which is the code the nozzle inversion
  // prepares, are set so that Escape's effect on them can be observed.
  console().consoleState.uiFlags = UiFlag::InversionSelecting;
  console().ZMR.userCommand.userCommandCode = 0x19;
  // Escape pressed in the message window reaches the main window's key handling, which clears the
  // flag and the command code.
  QTest::keyClick(message, Qt::Key_Escape);
  EXPECT_EQ(console().consoleState.uiFlags & UiFlag::InversionSelecting, 0);
  EXPECT_EQ(console().ZMR.userCommand.userCommandCode, 0);
  EXPECT_TRUE(message->isVisible());  // Escape is the main window's, not a way to close the box
}

TEST_F(MessageWindowTest, CentredOnTheMainWindow) {
  showAt(1280, 900);
  ShowWarningBox(console(), "Aviso");
  const QPoint centre = message->frameGeometry().center();
  const QPoint mainCentre = window->frameGeometry().center();
  // A Manhattan distance of at most 2 pixels allows for rounding when the centres are computed.
  EXPECT_LE((centre - mainCentre).manhattanLength(), 2);
}

}  // namespace
}  // namespace zmr
