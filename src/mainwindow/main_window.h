// The console's main window, TForm1: the MDI work area for the child windows, the main menu and
// toolbar, the status panel with the 99 nozzle cells and the legend, the live view grid and the
// footer. It draws the engine's ConsoleModel and reports what the user does; the engine's timers
// run in ConsoleApp, not here.
//
// Controls carry their names as objectName:
//   nozzle panel   PanelBaseStatus (the collapsible status area), Pl_StatusTitle (its black title
//                  bar) with Btn_StatusHide, Pl_StatusCollapsed (the thin bar) with Btn_StatusShow,
//                  BeakPanel (20 x 5 grid), Panel1..Panel99, and in each cell Img_Beak__nn,
//                  Img_Wifi__nn, Img_Vtgd__nn, Img_Card__nn, Lbl_Beak__nn, Lbl_BSup__nn;
//                  Pl_Legend with Img_Legend1..7 and Lbl_Legend1..7
//   live view      Pl_Visualize, StringGrid1, Pop_ViewGrid (its "Copiar Cartão" popup, item
//                  Mnu_CopiarCartao)
//   footer         Pl_Footer, Label11 (port), Lbl_Msg (timed message line)
//   work area      MdiArea1
//   toolbar        ToolBar1; buttons ToolButton1..ToolButton13 (QToolButton), their actions
//                  Act_ToolButton1..Act_ToolButton13
//   main menu      MainMenu1, with these menus (QMenu, and their menu actions of the same name) and
//                  items (QAction):
//     Mnu_Iniciar:      Mnu_Desconectar, Mnu_ConectarEthernet, Mnu_ConectarRS232
//     Mnu_Certificado:  Mnu_CarregarArquivo, Mnu_Logoff, Mnu_Copiar, Mnu_Colar, Mnu_Bloquear,
//                       Mnu_Desbloquear
//     Mnu_Protocolo:    Mnu_ProtQuenvaltor, Mnu_ProtCBC, Mnu_ProtCPI, Mnu_ProtDesativar,
//                       Mnu_ProtAjuda
//     Mnu_Desligamento: Mnu_DesligarEquipamento, Mnu_ReiniciarEquipamento, Mnu_Tecla (submenu:
//                       Mnu_PermitirDesligamento, Mnu_NaoPermitirDesligamento)
//     Mnu_Rede:         Mnu_AlterarIp, Mnu_RedeConfiguracoes (hidden), Mnu_ServidorRemoto (hidden)
//     Mnu_Janelas:      Mnu_JanAbastecimentos, Mnu_JanTerminal, Mnu_JanDiagnosticos,
//                       Mnu_JanArquivos
//     Mnu_Ponteiros:    Mnu_Sincronizar, Mnu_PonteirosAjuda
//     Mnu_Configuracao: Mnu_Limpar
//     Mnu_Ativacoes:    Mnu_Medidor (submenu: Mnu_AtivarReconciliacao, Mnu_DesativarReconciliacao),
//                       Mnu_SelecaoPrecoVtg (submenu: Mnu_AtivarSelecaoPreco,
//                       Mnu_DesativarSelecaoPreco)
//     Mnu_Sobre (an item of the menu bar itself)
//   nozzle popups  Pop_Beak: Mnu_BicoTitulo, Mnu_Modo (submenu: Mnu_Livre, Mnu_Autorizado,
//                  Mnu_Bloqueado, Mnu_PararAbast, Mnu_PausarAbast), Mnu_Preset, Mnu_AlterarPreco,
//                  Mnu_InverterBicos, Mnu_Informacoes, Mnu_Wireless, Mnu_ConfigurarSensorVtg,
//                  Mnu_DesconfigurarSensorVtg, Mnu_DesconfigurarBico, Mnu_HabilitarSensorVtg,
//                  Mnu_DesabilitarSensorVtg; Pop_Card: Mnu_CartaoTitulo, Mnu_CartaoCopiar
#pragma once

#include <QMainWindow>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/console_model.h"

class QAction;
class QFrame;
class QLabel;
class QMdiArea;
class QMenu;
class QPoint;
class QTableWidget;
class QToolBar;
class QWidget;

namespace zmr {

class ConsoleApp;
class Console;
class PictureLabel;

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  explicit TForm1(ConsoleApp& app, QWidget* parent = nullptr);

  // "Conectar Ethernet" (false) and "Conectar RS-232" (true): opens the connection window on that
  // page. Set by the app, which owns the connection window.
  std::function<void(bool serial)> onOpenConnection;

  // What the user is asked or told through the platform's dialogs; tests replace them. The
  // certificate file the user picks (empty when cancelled), a plain message, an error box.
  std::function<QString()> chooseCertificateFile;
  std::function<void(const QString& text)> showMessage;
  std::function<void(const QString& title, const QString& text)> showError;

  QMdiArea* mdiArea() const { return mdi_; }
  // A menu item, menu or toolbar action, or a nozzle popup item, by its objectName (see above), or
  // nullptr.
  QAction* command(const std::string& name) const;

  // "Carregar de arquivo"; the certificate window's button runs it too.
  void loadCertificateFromFile();

 signals:
  // A click on nozzle n's state picture, sensor or card mark, number or value label.
  void nozzleClicked(int n);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct Cell {
    QFrame* panel = nullptr;
    PictureLabel* state = nullptr;
    PictureLabel* wireless = nullptr;
    PictureLabel* sensor = nullptr;
    PictureLabel* card = nullptr;
    QLabel* number = nullptr;
    QLabel* value = nullptr;
  };

  void buildMenus();
  void buildToolBar();
  QWidget* buildStatusPanel();
  QFrame* buildCell(int n);
  QWidget* buildLegend();
  QWidget* buildViewPanel();
  QWidget* buildFooter();
  QAction* addCommand(QMenu* menu, const char* name, const QString& caption);
  QMenu* addMenu(QMenu* parent, const char* name, const QString& caption);
  void buildNozzlePopups();
  void connectCommands();
  void openNozzlePopup(const std::string& controlName, const QPoint& at);
  void openPreset();
  void copyCertificate();
  void pasteCertificate();
  void clearConfiguration();

  void onModelChanged(ModelSection section, int index);
  void drawCell(int index);
  void drawViewRow(int row);
  void drawFooter();
  void drawTitle();
  void applyMenuMode();
  void setStatusCollapsed(bool collapsed);
  void openInformation();
  void openLinquaris();
  void offerConsoleUpdate();
  void showViewGridMenu(int row, int column);

  ConsoleApp& app_;
  Console& console_;
  QMdiArea* mdi_ = nullptr;
  QWidget* statusPanel_ = nullptr;
  QFrame* statusTitle_ = nullptr;
  QFrame* statusCollapsed_ = nullptr;
  QWidget* viewPanel_ = nullptr;
  QTableWidget* viewGrid_ = nullptr;
  QMenu* viewGridMenu_ = nullptr;
  int viewGridMenuRow_ = -1;
  QLabel* portLabel_ = nullptr;
  QLabel* messageLabel_ = nullptr;
  std::array<Cell, kNozzleCount> cells_{};
  QMenu* nozzlePopup_ = nullptr;
  QMenu* cardPopup_ = nullptr;
  QAction* nozzleTitle_ = nullptr;
  QAction* cardTitle_ = nullptr;
  QAction* wireless_ = nullptr;
  std::vector<QAction*> editItems_;  // shown only while editing is allowed
  std::map<std::string, QAction*, std::less<>> commands_;
};

}  // namespace zmr
