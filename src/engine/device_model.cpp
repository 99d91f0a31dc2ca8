/*
 * Fills the nozzle cells in c.model.BEAK and the rows of the live view grid from the active link's
 * answers, and calls Announce for each section that changed. ApplyStatusAnswer reads one state
 * letter per nozzle and turns it into a state, a picture and hints, skipping letters that have not
 * changed. ApplyViewAnswer walks fixed 24-byte entries and writes grid rows together with each
 * nozzle's value and card text. ResetNozzleCells and ClearViewGrid put cells and rows back to
 * their defaults.
 */
#include "engine/device_model.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "engine/answer_fields.h"
#include "engine/console.h"
#include "engine/model_writer.h"
#include "engine/polling_reads.h"
#include "link/frame.h"

namespace zmr {
namespace {

// What one status letter turns into: the cell state, its hint text, its picture name and whether
// the card label is hidden.
struct StateLook {
  uint8_t state;
  const char* text;
  const char* picture;
  bool hidesCard;
};

// '#' and 'B' both mean Blocked. Any letter not listed, including a byte that is missing, becomes
// NotConfigured.
StateLook LookOf(uint8_t letter) {
  switch (letter) {
    case '#':
    case 'B':
      return {Blocked, "Bloqueado", "SBLOQ", true};
    case 'F':
      return {Failed, "em Falha", "SFAIL", true};
    case 'C':
      return {Finished, "Concluido", "SFINAL", true};
    case 'L':
      return {Free, "Livre", "SLIVRE", true};
    case 'P':
      return {Ready, "Pronto p/ abastecer", "SPRONTO", false};
    case 'A':
      return {Fuelling, "Abastecendo", "SABAST", false};
    case 'E':
      return {Waiting, "em Espera", "SESPERA", false};
    default:
      return {NotConfigured, "Não configurado", "SNCONFIG", true};
  }
}

std::string CellHint(int n, const char* text) { return "Bico " + std::to_string(n) + ": " + text; }

void ShowNotConfigured(Beak& beak, int n) {
  beak.state = NotConfigured;
  beak.picture = "SNCONFIG";
  beak.hint = CellHint(n, "Não configurado");
  beak.numberHint = beak.hint;
  beak.wirelessVisible = false;
  beak.sensorVisible = false;
  beak.cardVisible = false;
  beak.valueVisible = false;
}

}  // namespace

// For example, '2','C','3' gives 1*16 + 2*4 + 2 = 26. Inputs in the documented ranges give 0 to
// 47.
int SlotIndex(char channel, char letter, char position) {
  return (channel - '1') * 16 + (letter - 'A') * 4 + (position - '1');
}

void ApplyStatusAnswer(Console& c) {
  const LinkBuffer* link = ActiveLink(c);
  if (!link) return;
  const int n = AnswerDataLength(*link);
  // An answer longer than the nozzle count is ignored as a whole. A shorter one leaves the nozzles
  // past its end not configured.
  if (n > kNozzleCount) return;  // not a status answer this console can show
  for (int i = 0; i < kNozzleCount; ++i) {
    Beak& beak = c.model.BEAK[static_cast<size_t>(i)];
    const int number = i + 1;
    if (i < n) {
      const uint8_t letter = DataChar(*link, i);
      // The cached stateLetter means a cell is rebuilt and announced only when its letter changes.
      if (letter == beak.stateLetter) continue;
      beak.stateLetter = letter;
      const StateLook look = LookOf(letter);
      beak.state = look.state;
      beak.picture = look.picture;
      beak.hint = CellHint(number, look.text);
      if (look.hidesCard) beak.cardVisible = false;
      if (look.state == NotConfigured) {
        beak.wirelessVisible = false;
        beak.sensorVisible = false;
      }
      beak.valueVisible = look.state != NotConfigured;
      beak.numberHint = beak.hint;
      beak.wirelessHint = beak.hint + " (wireless habilitada)";
      beak.sensorHint = beak.hint + " (Vexatag habilitado)";
    } else {
      // 'N' marks a nozzle that lies past the answer's length, so repeated short answers do not
      // announce it again.
      if (beak.stateLetter == 'N') continue;
      beak.stateLetter = 'N';
      ShowNotConfigured(beak, number);
    }
    Announce(c, ModelSection::Nozzle, i);
  }
}

void ClearViewGrid(Console& c) {
  for (ViewRow& row : c.model.viewGrid) row = ViewRow{};
  Announce(c, ModelSection::ViewGrid, -1);
}

void ApplyViewAnswer(Console& c) {
  const LinkBuffer* link = ActiveLink(c);
  if (!link) return;
  const std::string_view data = AnswerData(*link);
  // Each entry is 24 bytes: a two-digit nozzle number, then value digits at offsets 2–5 and 6–7,
  // then a 16-character card at offset 8. FrameText positions add 8 to the data offset. The count
  // is capped at 48 entries, so for example 100 data bytes give 4 entries.
  const int count = std::min<int>(AnswerDataLength(*link) / 24, 48);
  int row = 0;
  for (int e = 0; e < count; ++e) {
    const size_t at = static_cast<size_t>(24 * e);
    if (at + 24 > data.size()) break;  // the rest did not arrive
    const std::string_view entry = data.substr(at, 24);
    if (!std::isdigit(static_cast<unsigned char>(entry[0])) ||
        !std::isdigit(static_cast<unsigned char>(entry[1]))) {
      continue;
    }
    const int number = (entry[0] - '0') * 10 + (entry[1] - '0');
    if (number < 1 || number > kNozzleCount) continue;
    // Once kViewRows rows are filled, later entries still update their nozzle cell but add no grid
    // row.
    if (row < kViewRows) {
      ViewRow& r = c.model.viewGrid[static_cast<size_t>(row++)];
      r.nozzle = std::to_string(number);
      r.value = FrameText(*link, 8 + static_cast<int>(at) + 2, 4) + "," +
                FrameText(*link, 8 + static_cast<int>(at) + 6, 2);
      r.card.clear();
    }
    Beak& beak = c.model.BEAK[static_cast<size_t>(number - 1)];
    // The cell's value label shows the same live value as the grid.
    beak.valueText = FrameText(*link, 8 + static_cast<int>(at) + 2, 4) + "," +
                     FrameText(*link, 8 + static_cast<int>(at) + 6, 2);
    const std::string card = FrameText(*link, 8 + static_cast<int>(at) + 8, 16);
    // A card of all zeros means no card, so the cell's card text is cleared.
    if (card != "0000000000000000") {
      // Attaches the card to the grid row filled for this entry.
      if (row - 1 < kViewRows && row > 0) c.model.viewGrid[static_cast<size_t>(row - 1)].card = card;
      beak.cardText = card;
      beak.cardHint = "Cartão VTG: " + card;
    } else {
      beak.cardText.clear();
    }
    beak.cardVisible = false;
    Announce(c, ModelSection::Nozzle, number - 1);
  }
  Announce(c, ModelSection::ViewGrid, -1);
}

void ResetNozzleCells(Console& c) {
  for (int i = 0; i < kNozzleCount; ++i) {
    Beak& beak = c.model.BEAK[static_cast<size_t>(i)];
    const int n = i + 1;
    // Assigning a default Beak also resets stateLetter, so the next status answer rebuilds every
    // cell.
    beak = Beak{};
    beak.hint = CellHint(n, "Não Configurado");
    beak.sensorHint = beak.hint;
    beak.numberHint = beak.hint;
    Announce(c, ModelSection::Nozzle, i);
  }
}

}  // namespace zmr
