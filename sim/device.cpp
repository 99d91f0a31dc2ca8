/*
 * Simulates a fuel-station controller that answers protocol commands. answer() reads the first two
 * hex digits of a payload and picks a handler through handlerFor. Before that it lets advance()
 * play out every automatic sale event due by nowMs, then returns the echoed reply. Pumps sit in
 * fixed slots and nozzles in a map keyed by number; addPump, addNozzle, removeNozzle and
 * invertNozzles keep each pump's per-position nozzle, tank and fuel arrays in step with that map.
 * Sales move nozzles through the states L, P, A and C, with E for paused, B for blocked and F for
 * failing. finishSale and storeFueling push records into a circular memory walked by readPos_ and
 * writePos_; cards wait in a queue, and the certificate blocks, password and lock decide whether
 * login succeeds.
 */
#include "device.h"

#include <algorithm>
#include <cctype>

#include "frame.h"
#include "text.h"

namespace zsim {
namespace {

// Result answers: the echoed code, then status '0' with result '0' on success, or status '1'
// with the result code ('7' no such nozzle, '8' nozzle fuelling, '9' invalid mode, 'C' invalid
// parameter, 'D' invalid certificate, 'E' invalid command, ...).
std::string Ok(std::string_view echo) { return std::string(echo) + "00"; }
// Status '1' is followed by the result character, so Fail("07", '7') gives "0717".
std::string Fail(std::string_view echo, char result) { return std::string(echo) + '1' + result; }

// A value kept in units of 10^-from written with `to` decimals.
int64_t Scale(int64_t value, int from, int to) {
  // Each step multiplies or divides by ten, and division truncates. An amount of 1234 kept with 2
  // decimals becomes 123 when written with 1, and 12340 when written with 3.
  for (; from < to; ++from) value *= 10;
  for (; from > to; --from) value /= 10;
  return value;
}

// Reads character i of a pump's decimals string as a count of decimals. For "233", i = 1 gives 3;
// a string that is too short, or a non-digit at i, gives the fallback.
int DecimalsDigit(const std::string& decimals, size_t i, int fallback) {
  if (i < decimals.size() && decimals[i] >= '0' && decimals[i] <= '9') return decimals[i] - '0';
  return fallback;
}

// Writes day, month and year as 2-digit fields; tm_mon counts from 0, so 1 is added, and only the
// last two digits of the year are kept.
std::string DateDigits(const std::tm& t) {  // ddmmyy
  return Dec(t.tm_mday, 2) + Dec(t.tm_mon + 1, 2) + Dec(t.tm_year % 100, 2);
}

}  // namespace

// Each of the three listed firmware numbers has its own fixed date text; any other number gets the
// last one.
std::string FirmwareDate(int firmware) {
  switch (firmware) {
    case 507:
      return "22/08/16";
    case 608:
      return "10/05/19";
    case 805:
      return "03/07/23";
    default:
      return "01/01/20";
  }
}

// The three empty entries are left blank here because, as their comments say, they come from the
// identity.
Identity DefaultIdentity() {
  Identity id;
  id.pellion = {"",
                "2",
                "03.02",
                "15/04/2023",
                "13,1V",
                "3,9V",
                "221V",
                "pN",
                "3F2A10C4",
                "12.345.678/0001-90",
                "",  // MAC, from the identity
                "",  // IP, from the identity
                "",  // address mode, from the identity
                "FONTE 24V",
                "FS00012345"};
  return id;
}

// The constructor body runs only after seed_ is stored, so every nozzle it adds derives its
// generator from the given seed. wallClock defaults to the system clock and can be replaced to
// control device time.
Device::Device(uint64_t seed) : identity(DefaultIdentity()), seed_(seed) {
  wallClock = [] { return std::time(nullptr); };
  // A small station: four two-nozzle pumps on channel 1, letter A, addresses 1-4 (slots 0-3).
  static constexpr struct {
    // One row per nozzle 1-8: tank, fuel and the level-0 price, which is kept with 3 decimals.
    int tank, fuel;
    int64_t price;
  } kNozzles[8] = {{1, 1, 5899}, {2, 2, 6099}, {3, 19, 3999}, {4, 13, 5990},
                   {1, 1, 5899}, {2, 2, 6099}, {3, 19, 3999}, {4, 13, 5990}};
  // Each pump gets decimals "233". fuelingRecord reads these digits as 2 for the amount, 3 for the
  // volume and 3 for the price, which match the units the sale fields are kept in, so records from
  // these pumps are not rescaled.
  for (int slot = 0; slot < 4; ++slot) addPump(slot, 0x01, 1, "233");
  for (int i = 0; i < 8; ++i) {
    const auto& n = kNozzles[i];
    // Nozzle i+1 goes to slot i/2, position i%2. Nozzles 1 and 2 share slot 0 at positions 0 and
    // 1, nozzles 3 and 4 sit on slot 1, and so on.
    addNozzle(i + 1, i / 2, i % 2, n.tank, n.fuel, n.price);
    Nozzle* z = find(i + 1);
    // Gives each nozzle distinct starting totals. For nozzle 1 the volume is 1,123,456, and the
    // money total is 1,123,456 × 5899 / 1000 = 6,627,266.
    z->volumeTotal = 1'000'000 + (i + 1) * 123'456;
    z->moneyTotal = z->volumeTotal * n.price / 1000;
  }
}

// ---------------------------------------------------------------------------------------------
// Station set-up

void Device::clearStation() {
  // Only pumps and nozzles are dropped. Queued cards and the fueling memory stay, which is why
  // clearConfiguration empties the cards itself.
  pumps_.fill(Pump{});
  nozzles_.clear();
}

// Refuses slots outside 0..kSlots-1, protocols outside 0-255, and decimals that are not exactly
// three digits. Redefining a configured pump keeps its nozzle, tank and fuel arrays, so nozzles in
// nozzles_ still point at valid positions. Reader settings are reset because the whole Pump is
// replaced.
bool Device::addPump(int slot, int protocol, int hardware, std::string_view decimals) {
  if (slot < 0 || slot >= kSlots || protocol < 0 || protocol > 255) return false;
  if (decimals.size() != 3 || !ParseDigits(decimals)) return false;
  Pump& p = pumps_[static_cast<size_t>(slot)];
  const Pump keep = p;
  p = Pump{};
  p.configured = true;
  p.protocol = protocol;
  p.hardware = hardware;
  p.decimals = std::string(decimals);
  if (keep.configured) {  // a pump redefined keeps its nozzles
    p.nozzle = keep.nozzle;
    p.tank = keep.tank;
    p.fuel = keep.fuel;
  }
  return true;
}

// Checks the ranges first: number 1..kMaxNozzle, position 0-3, tank and fuel 0-99, and a price of
// at most six digits. The pump must already be configured.
bool Device::addNozzle(int number, int slot, int position, int tank, int fuel, int64_t price) {
  if (number < 1 || number > kMaxNozzle || slot < 0 || slot >= kSlots || position < 0 ||
      position > 3 || tank < 0 || tank > 99 || fuel < 0 || fuel > 99 || price < 0 || price > 999'999)
    return false;
  Pump& p = pumps_[static_cast<size_t>(slot)];
  if (!p.configured) return false;
  const auto pos = static_cast<size_t>(position);
  // A position held by a different number is refused. The same number may be given again, which
  // redefines that nozzle in place.
  if (p.nozzle[pos] != 0 && p.nozzle[pos] != number) return false;
  // Clears any earlier position of this number and drops its queued cards, so a number never
  // occupies two positions. If the number was already at this position, the next line sets it
  // back.
  removeNozzle(number);
  p.nozzle[pos] = number;
  p.tank[pos] = tank;
  p.fuel[pos] = fuel;
  Nozzle n;
  n.number = number;
  n.slot = slot;
  n.position = position;
  // All three payment levels start at the same price; newPrice can change them one at a time.
  n.price = {price, price, price};
  // The seed mixes the device seed with the nozzle number, so each nozzle's random sequence can be
  // reproduced on its own. For example, seed 2 and nozzle 3 give 2,000,009.
  n.rng = Rng(seed_ * 1'000'003 + static_cast<uint64_t>(number));
  // A fresh Nozzle replaces any earlier entry, so state, totals and sale data start again from
  // Nozzle's defaults.
  nozzles_[number] = n;
  return true;
}

void Device::reseed(uint64_t seed) {
  seed_ = seed;
  // Uses the same formula as addNozzle, so after reseeding, every nozzle repeats the sequence it
  // would have had if it had been created with this seed.
  for (auto& [number, n] : nozzles_) n.rng = Rng(seed_ * 1'000'003 + static_cast<uint64_t>(number));
}

// Returns false for an unknown number. Otherwise it zeroes the nozzle's pump position, tank and
// fuel, and removes every queued card that names this nozzle.
bool Device::removeNozzle(int number) {
  auto it = nozzles_.find(number);
  if (it == nozzles_.end()) return false;
  Pump& p = pumps_[static_cast<size_t>(it->second.slot)];
  const auto pos = static_cast<size_t>(it->second.position);
  p.nozzle[pos] = 0;
  p.tank[pos] = 0;
  p.fuel[pos] = 0;
  cards_.erase(std::remove_if(cards_.begin(), cards_.end(),
                              [&](const Card& c) { return c.nozzle == number; }),
               cards_.end());
  nozzles_.erase(it);
  return true;
}

// The reader code must be exactly two characters, the mode 0-255 and the time 0-99 seconds. The
// pump must be configured.
bool Device::setReader(int slot, std::string_view code, int mode, int seconds) {
  if (slot < 0 || slot >= kSlots || code.size() != 2 || mode < 0 || mode > 255 || seconds < 0 ||
      seconds > 99)
    return false;
  Pump& p = pumps_[static_cast<size_t>(slot)];
  if (!p.configured) return false;
  p.reader = true;
  p.readerCode = std::string(code);
  p.readerMode = mode;
  p.readerTime = seconds;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Nozzles, sales and the fueling memory

Nozzle* Device::find(int number) {
  auto it = nozzles_.find(number);
  return it == nozzles_.end() ? nullptr : &it->second;
}

const Nozzle* Device::nozzle(int number) const {
  auto it = nozzles_.find(number);
  return it == nozzles_.end() ? nullptr : &it->second;
}

// mlDone holds the volume banked before the current run, for example before a pause. While
// running, elapsed ms × rate / 1000 is added: 4000 ms at 500 ml/s gives 2000 ml.
int64_t Device::saleMl(const Nozzle& n, uint64_t nowMs) const {
  int64_t ml = n.mlDone;
  if (n.running && nowMs > n.runStartMs)
    ml += static_cast<int64_t>((nowMs - n.runStartMs) * static_cast<uint64_t>(n.rateMlPerS) / 1000);
  return std::min<int64_t>(ml, 999'999);  // a sale stops short of what its fields can hold
}

int64_t Device::saleCents(const Nozzle& n, uint64_t nowMs) const {
  // The price has 3 decimals per litre, so ml × price / 10000 gives cents. For example, 2000 ml at
  // 5899 gives 1179. Only the level-0 price is used.
  return saleMl(n, nowMs) * n.price[0] / 10000;
}

void Device::startSale(Nozzle& n, uint64_t nowMs) {
  n.state = 'A';
  n.mlDone = 0;
  // The flow rate is drawn once per sale. runStartMs moves forward when a paused sale resumes,
  // while saleStartMs stays fixed so the sale's duration can be worked out.
  n.rateMlPerS = static_cast<int>(n.rng.between(300, 800));
  n.runStartMs = nowMs;
  n.saleStartMs = nowMs;
  n.running = true;
  n.card.clear();
  // This only happens under automatic selling, when between(0, 3) yields 0. The random 16-digit
  // hex code is stored on the nozzle for view() and the fueling record, and it is also queued so
  // readCard reports it.
  if (autoSell_ && n.rng.between(0, 3) == 0) {  // now and then a customer shows a card
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string code;
    for (int i = 0; i < 16; ++i) code += kHex[n.rng.between(0, 15)];
    n.card = code;
    queueCard(code, n.number);
  }
}

void Device::finishSale(Nozzle& n, uint64_t atMs, uint64_t nowMs) {
  // atMs is the moment the sale ended and nowMs is the present. Under advance() they can differ,
  // and the end time is set back by their difference so the record carries its own moment.
  const int64_t ml = saleMl(n, atMs);
  n.mlDone = ml;
  n.running = false;
  n.state = 'C';
  Fueling f;
  f.nozzle = n.number;
  f.volume = ml;
  f.price = n.price[0];
  f.amount = ml * n.price[0] / 10000;
  f.decimals = pumps_[static_cast<size_t>(n.slot)].decimals;
  // The min keeps the subtraction from wrapping if saleStartMs lies after atMs. The duration is
  // capped at 9999 seconds to fit its 4-digit field.
  f.seconds = static_cast<int>(std::min<uint64_t>((atMs - std::min(atMs, n.saleStartMs)) / 1000, 9999));
  f.end = deviceTime(static_cast<int64_t>((nowMs - std::min(nowMs, atMs)) / 1000));
  f.totalStart = n.volumeTotal;
  // The volume totaliser counts tens of millilitres, so 2345 ml adds 234 and the remainder is
  // lost.
  n.volumeTotal += ml / 10;
  n.moneyTotal += f.amount;
  f.totalEnd = n.volumeTotal;
  if (!n.card.empty()) f.customer = n.card;
  pushFueling(f);
}

// nextEventMs of 0 means no event. With automatic selling off, nothing is ever scheduled.
void Device::schedule(Nozzle& n, uint64_t nowMs) {
  if (!autoSell_) {
    n.nextEventMs = 0;
    return;
  }
  switch (n.state) {
    case 'L':  // free until a customer lifts the nozzle
      n.nextEventMs = nowMs + static_cast<uint64_t>(n.rng.between(5000, 30000));
      break;
    case 'P':  // lifted, about to pump
      n.nextEventMs = nowMs + static_cast<uint64_t>(n.rng.between(1000, 4000));
      break;
    case 'A':
      n.nextEventMs = nowMs + static_cast<uint64_t>(n.rng.between(5000, 20000));
      break;
    case 'C':  // hung up; the sale shows a moment before the nozzle is free again
      n.nextEventMs = nowMs + static_cast<uint64_t>(n.rng.between(2000, 6000));
      break;
    default:  // blocked, waiting and failing nozzles wait for someone to act
      n.nextEventMs = 0;
  }
}

void Device::advance(uint64_t nowMs) {
  if (!autoSell_) return;
  // Steps happen one at a time in the order of their moments, each at its own moment, so the
  // outcome (the memory's order included) does not depend on how often advance() is called.
  // The bound only matters after a jump of many hours.
  for (int steps = 0; steps < 100000; ++steps) {
    Nozzle* next = nullptr;
    for (auto& [number, n] : nozzles_) {
      if (n.nextEventMs != 0 && n.nextEventMs <= nowMs && (!next || n.nextEventMs < next->nextEventMs))
        next = &n;
    }
    if (!next) return;
    Nozzle& n = *next;
    const uint64_t t = n.nextEventMs;
    switch (n.state) {
      case 'L':
        n.state = 'P';
        break;
      case 'P':
        startSale(n, t);
        break;
      case 'A':
        finishSale(n, t, nowMs);
        break;
      case 'C':
        // The nozzle becomes free. The finished sale's volume and card are cleared, so view() no
        // longer shows them.
        n.state = 'L';
        n.mlDone = 0;
        n.card.clear();
        break;
      default:
        break;
    }
    schedule(n, t);
  }
}

// Reschedules every nozzle from nowMs. Turning it off zeroes every nextEventMs through schedule().
void Device::setAutoSell(bool on, uint64_t nowMs) {
  autoSell_ = on;
  for (auto& [number, n] : nozzles_) schedule(n, nowMs);
}

// Only the letters L, P, A, C, B, E and F are accepted; an unknown nozzle or any other letter
// returns false.
bool Device::setNozzleState(int number, char state, uint64_t nowMs) {
  Nozzle* n = find(number);
  if (!n || std::string_view("LPACBEF").find(state) == std::string_view::npos) return false;
  const char was = n->state;
  if (state == 'A') {
    // Resuming from a pause keeps mlDone and saleStartMs and restarts only the run clock, so the
    // volume continues from where it stopped.
    if (was == 'E') {
      n->state = 'A';
      n->running = true;
      n->runStartMs = nowMs;
    } else if (was != 'A') {
      startSale(*n, nowMs);
    }
  } else if (state == 'C' && (was == 'A' || was == 'E')) {
    // Stopping a running or paused sale records a fueling at nowMs. saleMl adds nothing for a
    // paused sale because running is false.
    finishSale(*n, nowMs, nowMs);
  } else if (state == 'E' && was == 'A') {
    // Pausing banks the volume pumped so far into mlDone before the run clock stops.
    n->mlDone = saleMl(*n, nowMs);
    n->running = false;
    n->state = 'E';
  } else {
    // Any other change ends whatever sale there was.
    n->running = false;
    // Covers cases such as going to C from L, or to E from anything but A. These set the letter
    // without recording a fueling.
    n->mlDone = 0;
    n->card.clear();
    n->state = state;
  }
  schedule(*n, nowMs);
  return true;
}

// memory_ is keyed by position. When writePos_ catches up with readPos_, readPos_ is pushed on, so
// the oldest unread record is lost and at most kMemorySize - 1 records stay unread.
void Device::pushFueling(const Fueling& f) {
  memory_[writePos_] = f;
  writePos_ = (writePos_ + 1) % kMemorySize;
  if (writePos_ == readPos_) {  // full: the oldest unread fueling is overwritten
    readPos_ = (readPos_ + 1) % kMemorySize;
  }
}

// The nozzle does not need to exist. For an unknown number, the price is 5000 and decimals and
// totals keep the Fueling defaults. The duration assumes 500 ml per second.
bool Device::storeFueling(int nozzleNumber, int64_t volumeMl, std::string_view card) {
  if (nozzleNumber < 1 || nozzleNumber > kMaxNozzle || volumeMl < 0 || volumeMl > 999'999 ||
      card.size() > 16)
    return false;
  Fueling f;
  f.nozzle = nozzleNumber;
  f.volume = volumeMl;
  f.price = 5000;
  f.seconds = static_cast<int>(volumeMl / 500);
  f.end = deviceTime();
  if (Nozzle* n = find(nozzleNumber)) {
    f.price = n->price[0];
    f.decimals = pumps_[static_cast<size_t>(n->slot)].decimals;
    f.totalStart = n->volumeTotal;
    n->volumeTotal += volumeMl / 10;
    f.totalEnd = n->volumeTotal;
  }
  f.amount = volumeMl * f.price / 10000;
  if (Nozzle* n = find(nozzleNumber)) n->moneyTotal += f.amount;
  // The card is left-padded with zeros to 16 characters, so "123" is stored as thirteen zeros
  // followed by 123.
  if (!card.empty()) f.customer = std::string(16 - card.size(), '0') + std::string(card);
  pushFueling(f);
  return true;
}

// Discards every stored record, readable or not, and points both positions at the given place, so
// new records are written from there.
bool Device::setMemoryStart(int position) {
  if (position < 0 || position >= kMemorySize) return false;
  memory_.clear();
  readPos_ = writePos_ = position;
  return true;
}

// Adding kMemorySize before the modulo keeps the count non-negative after writePos_ has wrapped
// below readPos_.
int Device::storedFuelings() const { return (writePos_ - readPos_ + kMemorySize) % kMemorySize; }

bool Device::queueCard(std::string_view code, int nozzleNumber) {
  // The queue holds at most 50 cards. Codes must be 1-16 alphanumeric characters, are padded to 16
  // with leading zeros, and are stamped with the device time.
  if (code.empty() || code.size() > 16 || cards_.size() >= 50) return false;
  for (char c : code) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  cards_.push_back({std::string(16 - code.size(), '0') + std::string(code), nozzleNumber, deviceTime()});
  return true;
}

std::tm Device::deviceTime(int64_t secondsAgo) const {
  // Device time is the wall clock plus the offset set by setCalendar, moved back by secondsAgo and
  // converted to local time.
  const std::time_t t = wallClock() + static_cast<std::time_t>(clockOffset_ - secondsAgo);
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Certificate

void Device::login() { loggedIn_ = true; }

void Device::logout() {
  loggedIn_ = false;
  // Logging off also forgets the loaded certificate blocks and the password, so the next login
  // needs them again.
  certificateBlocks_ = 0;
  passwordLoaded_ = false;
}

// No certificate is stored with the lock, so certificateAcceptable refuses every certificate until
// unlock() is called or a certificate is locked with command 21 sub-code 5A.
void Device::lock(std::string_view code) {
  locked_ = true;
  lockCode_ = Fit(code, 8, '0');
  lockCertificate_.reset();  // locked to a certificate this device has not seen
}

void Device::unlock() {
  locked_ = false;
  lockCode_ = "00000000";
  lockCertificate_.reset();
}

bool Device::certificateAcceptable() const {
  if (identity.refuseCertificates) return false;
  // Complete means all 16 block bits are set, one for each 16-byte block at offsets 0x00 to 0xF0.
  bool complete = certificateBlocks_ == 0xFFFF;
  if (complete) {  // an erased body (every byte the same) is no certificate
    complete = std::any_of(certificate_.begin(), certificate_.end(),
                           [&](uint8_t b) { return b != certificate_[0]; });
  }
  // A loaded password can stand in for an incomplete certificate, but not on a locked device:
  // there, only a complete certificate equal to the stored one passes.
  if (!complete && !passwordLoaded_) return false;
  if (locked_ && !(lockCertificate_ && complete && *lockCertificate_ == certificate_)) return false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Commands

Device::Handler Device::handlerFor(unsigned code) {
  // Maps a command code to its member handler; an unknown code returns nullptr.
  switch (code) {
    case 0x01: return &Device::status;
    case 0x02: return &Device::readFueling;
    case 0x05: return &Device::nozzleData;
    case 0x06: return &Device::incrementFueling;
    case 0x07: return &Device::changePrice;
    case 0x09: return &Device::presetTools;
    case 0x0A: return &Device::setCalendar;
    case 0x0B: return &Device::calendar;
    case 0x0C: return &Device::readCard;
    case 0x12: return &Device::informationCommand;
    case 0x13: return &Device::nozzleMode;
    case 0x16: return &Device::clearConfiguration;
    case 0x18: return &Device::incrementCards;
    case 0x19: return &Device::invertNozzles;
    case 0x1A: return &Device::readConfiguration;
    case 0x1B: return &Device::diagnostics;
    case 0x1C: return &Device::deviceSwitch;
    case 0x1D: return &Device::configureSensor;
    case 0x1E: return &Device::unconfigureSensor;
    case 0x20: return &Device::unconfigureNozzle;
    case 0x21: return &Device::certificateCommand;
    case 0x22: return &Device::certificateBlock;
    case 0x23: return &Device::settings23;
    case 0x25: return &Device::wirelessDiagnostics;
    case 0x28: return &Device::view;
    case 0x29: return &Device::cpiMap;
    case 0x31: return &Device::preset;
    case 0x32: return &Device::newPrice;
    case 0x33: return &Device::servers;
    case 0x35: return &Device::password;
    case 0x36: return &Device::pellionCommand;
    default: return nullptr;
  }
}

// A payload shorter than two characters, or one whose first two characters are not hex digits,
// gets no reply at all. For "0712005899", the code is 0x07 and the handler receives "12005899".
std::optional<std::string> Device::answer(std::string_view payload, uint64_t nowMs) {
  if (payload.size() < 2) return std::nullopt;
  const int hi = HexDigitValue(payload[0]);
  const int lo = HexDigitValue(payload[1]);
  if (hi < 0 || lo < 0) return std::nullopt;
  // Due automatic events are played out first, so every reply reflects the state at nowMs.
  advance(nowMs);
  const auto code = static_cast<unsigned>(hi * 16 + lo);
  Handler h = handlerFor(code);
  if (!h) return Fail(Hex2(code), 'E');  // unknown commands still get their echo
  return (this->*h)(payload.substr(2), nowMs);
}

std::string Device::status(std::string_view, uint64_t) {
  std::string out = "01";
  // Gives one letter per number from 1 up to the highest configured nozzle, with 'N' for gaps.
  // Nozzles 1, 2 and 4 give "01", then their letters in the order 1, 2, 'N', 4.
  const int last = nozzles_.empty() ? 0 : nozzles_.rbegin()->first;
  for (int number = 1; number <= last; ++number) {
    const Nozzle* n = nozzle(number);
    out += n ? n->state : 'N';
  }
  return out;
}

std::string Device::fuelingRecord(const Fueling& f, bool longForm) const {
  // Amount, volume and price are kept with 2, 3 and 3 decimals and rescaled to the digits of the
  // pump's decimals. With "123", an amount of 1179 is written as 117.
  const int da = DecimalsDigit(f.decimals, 0, 2);
  const int dv = DecimalsDigit(f.decimals, 1, 3);
  const int dp = DecimalsDigit(f.decimals, 2, 3);
  // The long form widens amount, volume and price by two digits and adds reserved characters and
  // the integrity field.
  const int wide = longForm ? 2 : 0;
  std::string r;
  if (longForm) r += '0';  // reserved
  // The record's position is readPos_, which is the record being read.
  r += Dec(readPos_, 6);
  r += Dec(f.nozzle, 2);
  r += "0000";  // reserved
  r += Dec(Scale(f.amount, 2, da), 6 + wide);
  r += Dec(Scale(f.volume, 3, dv), 6 + wide);
  r += Dec(Scale(f.price, 3, dp), 4 + wide);
  r += Fit(f.decimals, 3, '0');
  r += Dec(f.seconds, 4);
  r += DateDigits(f.end);
  r += Dec(f.end.tm_hour, 2) + Dec(f.end.tm_min, 2);
  if (longForm) r += "00";  // reserved
  r += Dec(f.totalStart, 10);
  r += Dec(f.totalEnd, 10);
  r += Fit(f.attendant, 16, '0');
  r += Fit(f.customer, 16, '0');
  r += Fit(f.odometer, 8, '0');
  if (longForm) r += Dec(f.integrity, 2);
  return r;
}

std::string Device::readFueling(std::string_view args, uint64_t) {
  auto it = memory_.find(readPos_);
  // An empty memory returns the bare echo. Reading does not move readPos_; incrementFueling does
  // that.
  if (readPos_ == writePos_ || it == memory_.end()) return "02";  // the memory is empty
  return "02" + fuelingRecord(it->second, args.substr(0, 2) == "A1");
}

std::string Device::incrementFueling(std::string_view, uint64_t) {
  // Read fuelings stay in memory until overwritten, so the read pointer can be moved back.
  if (readPos_ != writePos_) readPos_ = (readPos_ + 1) % kMemorySize;
  // Replies with the new read position in 6 digits; with an empty memory, the position is
  // unchanged.
  return "06" + Dec(readPos_, 6);
}

std::string Device::priceField(const Nozzle& n, int level, int width) const {
  return Dec(n.price[static_cast<size_t>(level)], width);
}

std::string Device::nozzleData(std::string_view args, uint64_t) {
  // The arguments are a 2-digit nozzle number and a 2-character sub-code, and head echoes both.
  // Sub-codes 06 and 10 answer without looking up a nozzle.
  if (args.size() < 4) return Fail("05", 'C');
  const std::string head = "05" + std::string(args.substr(0, 4));
  const std::string_view sub = args.substr(2, 2);
  if (sub == "06") return head + Dec(readPos_, 6) + Dec(writePos_, 6);
  if (sub == "10") {
    // Bits 12-14 of featureBits_ are replaced by one bit chosen from the emulation letter; other
    // letters leave all three clear.
    uint32_t bits = featureBits_ & ~(7u << 12);
    if (identity.emulation == 'C') bits |= 1u << 12;
    if (identity.emulation == 'P') bits |= 1u << 13;
    if (identity.emulation == 'D') bits |= 1u << 14;
    std::string chars = "000";
    // Five 4-bit groups from bit 16 down, after "000". With emulation 'C' and no other bits, bits
    // is 0x1000 and the field is "00001000".
    for (int shift = 16; shift >= 0; shift -= 4) chars += static_cast<char>('0' + ((bits >> shift) & 0xF));
    return head + chars;
  }
  // An unknown sub-code gets status "1E" after the full head, not through Fail.
  if (sub != "03" && sub != "04" && sub != "07" && sub != "08") return head + "1E";
  const auto number = ParseDigits(args.substr(0, 2));
  const Nozzle* n = number ? nozzle(static_cast<int>(*number)) : nullptr;
  // "17" is status 1 with result 7, meaning there is no such nozzle.
  if (!n) return head + "17";
  // The short forms carry a 4-digit price up to firmware 6.08 and a 6-digit one after it.
  const int shortPrice = identity.firmware() <= 608 ? 4 : 6;
  // Volume and money totals are 10 digits each.
  const std::string totals = Dec(n->volumeTotal, 10) + Dec(n->moneyTotal, 10);
  if (sub == "03") return head + priceField(*n, 0, shortPrice);
  if (sub == "07") return head + priceField(*n, 0, 6) + priceField(*n, 1, 6) + priceField(*n, 2, 6);
  if (sub == "04") return head + totals + priceField(*n, 0, shortPrice);
  return head + totals + priceField(*n, 0, 6) + priceField(*n, 1, 6) + priceField(*n, 2, 6);
}

std::string Device::changePrice(std::string_view args, uint64_t) {
  // A 2-digit nozzle is followed by a 4- or 6-digit price, so the arguments are 6 or 8 characters.
  // Only the level-0 price changes.
  const auto number = ParseDigits(args.substr(0, 2));
  const auto price = args.size() > 2 ? ParseDigits(args.substr(2)) : std::nullopt;
  if (!number || !price || (args.size() != 6 && args.size() != 8)) return Fail("07", 'C');
  Nozzle* n = find(static_cast<int>(*number));
  if (!n) return Fail("07", '7');
  n->price[0] = *price;
  return Ok("07");
}

// Checks the arguments, the nozzle and that no sale is in progress, but stores nothing.
std::string Device::presetTools(std::string_view args, uint64_t) {
  // Nozzle (2 digits), value (6 digits), kind digit, then what the sender adds.
  if (args.size() < 9 || !ParseDigits(args.substr(0, 9))) return Fail("09", 'C');
  const Nozzle* n = nozzle(static_cast<int>(*ParseDigits(args.substr(0, 2))));
  if (!n) return Fail("09", '7');
  if (n->state == 'A' || n->state == 'E') return Fail("09", '8');
  return Ok("09");
}

std::string Device::setCalendar(std::string_view args, uint64_t) {
  // yy mm dd ww hh mm ss; the weekday is worked out from the date.
  if (args.size() != 14 || !ParseDigits(args)) return Fail("0A", 'C');
  // field(i) reads the two digits at 2i. Field 3, the weekday, is skipped because mktime works it
  // out.
  auto field = [&](int i) { return static_cast<int>(*ParseDigits(args.substr(static_cast<size_t>(2 * i), 2))); };
  std::tm t{};
  t.tm_year = 100 + field(0);
  t.tm_mon = field(1) - 1;
  t.tm_mday = field(2);
  t.tm_hour = field(4);
  t.tm_min = field(5);
  t.tm_sec = field(6);
  // -1 lets mktime decide whether daylight saving time applies.
  t.tm_isdst = -1;
  if (t.tm_mon < 0 || t.tm_mon > 11 || t.tm_mday < 1 || t.tm_mday > 31 || t.tm_hour > 23 ||
      t.tm_min > 59 || t.tm_sec > 59)
    return Fail("0A", 'C');
  const std::time_t target = std::mktime(&t);
  if (target == static_cast<std::time_t>(-1)) return Fail("0A", 'C');
  // Only the offset from the wall clock is kept, so the device clock keeps running from the time
  // that was set. Setting 10:00:00 while the wall clock reads 09:58:00 gives an offset of 120
  // seconds.
  clockOffset_ = static_cast<int64_t>(target) - static_cast<int64_t>(wallClock());
  return Ok("0A");
}

std::string Device::calendar(std::string_view, uint64_t) {
  const std::tm t = deviceTime();
  // tm_wday counts from Sunday as 0, so the weekday is sent as 1-7 with Sunday as 1.
  return "0B" + Dec(t.tm_year % 100, 2) + Dec(t.tm_mon + 1, 2) + Dec(t.tm_mday, 2) +
         Dec(t.tm_wday + 1, 2) + Dec(t.tm_hour, 2) + Dec(t.tm_min, 2) + Dec(t.tm_sec, 2);
}

std::string Device::readCard(std::string_view, uint64_t) {
  // The front card is reported but stays queued until incrementCards removes it.
  if (cards_.empty()) return "0C";  // the bare echo: no card waiting
  const Card& c = cards_.front();
  return "0C" + Dec(c.nozzle, 2) + DateDigits(c.when) + Dec(c.when.tm_hour, 2) +
         Dec(c.when.tm_min, 2) + Dec(c.when.tm_sec, 2) + c.code;
}

std::string Device::incrementCards(std::string_view, uint64_t) {
  if (!cards_.empty()) cards_.pop_front();
  return Ok("18");
}

std::string Device::informationCommand(std::string_view, uint64_t) { return information(); }

std::string Device::pellionCommand(std::string_view, uint64_t) {
  // Only model 'P' knows this command; every other model answers invalid command.
  if (identity.model != 'P') return Fail("36", 'E');
  return pellionInformation();
}

std::string Device::nozzleMode(std::string_view args, uint64_t nowMs) {
  // The arguments are a 2-digit nozzle and a 2-character mode.
  if (args.size() != 4 || !ParseDigits(args.substr(0, 2))) return Fail("13", 'C');
  Nozzle* n = find(static_cast<int>(*ParseDigits(args.substr(0, 2))));
  if (!n) return Fail("13", '7');
  const std::string_view mode = args.substr(2, 2);
  const char s = n->state;
  const bool selling = s == 'A' || s == 'E';
  const bool pumpMode = mode == "01" || mode == "02" || mode == "03" || mode == "04" || mode == "05";
  // A failing nozzle refuses modes 01-05 with '5'. The sensor and wireless modes 06, 07, 11 and 12
  // still apply to it.
  if (s == 'F' && pumpMode) return Fail("13", '5');  // the pump does not respond
  if (mode == "01") {  // free
    if (selling) return Fail("13", '8');
    setNozzleState(n->number, 'L', nowMs);
  } else if (mode == "02") {  // authorised: ready to pump, or pumping again after a pause
    if (s == 'A') return Fail("13", '8');
    // Authorising a paused sale resumes it; in any other state, the nozzle becomes ready to pump.
    setNozzleState(n->number, s == 'E' ? 'A' : 'P', nowMs);
  } else if (mode == "03") {  // blocked
    if (selling) return Fail("13", '8');
    setNozzleState(n->number, 'B', nowMs);
  } else if (mode == "04") {  // stop the fueling
    if (!selling) return Fail("13", '9');
    setNozzleState(n->number, 'C', nowMs);
  } else if (mode == "05") {  // pause the fueling
    if (s != 'A') return Fail("13", '9');
    setNozzleState(n->number, 'E', nowMs);
  } else if (mode == "06" || mode == "07") {
    // Modes 06/07 and 11/12 only switch flags and leave the nozzle's state alone. The wireless
    // flag feeds the diagnostics answers.
    n->sensor = mode == "06";
  } else if (mode == "11" || mode == "12") {
    n->wireless = mode == "11";
  } else {
    return Fail("13", '9');
  }
  return Ok("13");
}

std::string Device::clearConfiguration(std::string_view, uint64_t) {
  // Clears pumps, nozzles and queued cards. The fueling memory and the device settings stay.
  clearStation();
  cards_.clear();
  return Ok("16");
}

std::string Device::invertNozzles(std::string_view args, uint64_t) {
  // Two 2-digit nozzle numbers. Both must exist and neither may be selling.
  if (args.size() != 4 || !ParseDigits(args)) return Fail("19", 'C');
  const int a = static_cast<int>(*ParseDigits(args.substr(0, 2)));
  const int b = static_cast<int>(*ParseDigits(args.substr(2, 2)));
  Nozzle* na = find(a);
  Nozzle* nb = find(b);
  if (!na || !nb) return Fail("19", '7');
  if (na->state == 'A' || na->state == 'E' || nb->state == 'A' || nb->state == 'E')
    return Fail("19", '8');
  // The two numbers change places: each pump position now answers to the other number.
  Nozzle first = *na;
  Nozzle second = *nb;
  std::swap(first.slot, second.slot);
  std::swap(first.position, second.position);
  pumps_[static_cast<size_t>(first.slot)].nozzle[static_cast<size_t>(first.position)] = a;
  pumps_[static_cast<size_t>(second.slot)].nozzle[static_cast<size_t>(second.position)] = b;
  // The tank and fuel are swapped after the numbers are rewritten, so each number keeps its tank
  // and fuel at its new position. Price, totals and state stay with the number, because only slot
  // and position change.
  std::swap(pumps_[static_cast<size_t>(first.slot)].tank[static_cast<size_t>(first.position)],
            pumps_[static_cast<size_t>(second.slot)].tank[static_cast<size_t>(second.position)]);
  std::swap(pumps_[static_cast<size_t>(first.slot)].fuel[static_cast<size_t>(first.position)],
            pumps_[static_cast<size_t>(second.slot)].fuel[static_cast<size_t>(second.position)]);
  *na = first;
  *nb = second;
  return Ok("19");
}

// Channel 1-3, pump letter A-D and address 1-4 become (channel-1)×16 + letter×4 + digit. Channel
// 2, letter C and digit 3 give slot 26.
std::optional<int> Device::slotFromText(std::string_view channelHex, char letter, char digit) const {
  const auto channel = ParseHexText(channelHex);
  if (!channel || *channel < 1 || *channel > 3 || letter < 'A' || letter > 'D' || digit < '1' ||
      digit > '4')
    return std::nullopt;
  return static_cast<int>(*channel - 1) * 16 + (letter - 'A') * 4 + (digit - '1');
}

std::string Device::readConfiguration(std::string_view args, uint64_t) {
  // "0", channel digit, pump letter, address digit.
  if (args.size() != 4 || args[0] != '0') return Fail("1A", 'C');
  const auto slot = slotFromText(args.substr(1, 1), args[2], args[3]);
  if (!slot) return Fail("1A", 'C');
  const Pump& p = pumps_[static_cast<size_t>(*slot)];
  std::string out = "1A";
  out += Hex2(p.configured ? static_cast<unsigned>(p.protocol) : 0);
  out += Hex2(p.configured ? static_cast<unsigned>(p.hardware) : 0);
  // The channel is worked back from the slot, so slot 26 gives 2.
  out += Hex2(static_cast<unsigned>(*slot / 16 + 1));
  out += args[2];
  out += args[3];
  out += p.configured ? Fit(p.decimals, 3, '0') : "000";
  for (size_t pos = 0; pos < 4; ++pos) {
    out += static_cast<char>('A' + pos);
    out += Dec(p.nozzle[pos], 3) + Dec(p.tank[pos], 2) + Dec(p.fuel[pos], 2);
  }
  // The reader part is added only for a configured pump with a reader.
  if (p.configured && p.reader) {
    out += 'R';
    out += Fit(p.readerCode, 2, '0');
    out += Hex2(static_cast<unsigned>(p.readerMode));
    out += Dec(p.readerTime, 2);
  }
  return out;
}

// A slot counts as wireless, or as failing in slotFailing, as soon as any one of its nozzles is.
bool Device::slotWireless(int slot) const {
  for (int number : pumps_[static_cast<size_t>(slot)].nozzle) {
    const Nozzle* n = number ? nozzle(number) : nullptr;
    if (n && n->wireless) return true;
  }
  return false;
}

bool Device::slotFailing(int slot) const {
  for (int number : pumps_[static_cast<size_t>(slot)].nozzle) {
    const Nozzle* n = number ? nozzle(number) : nullptr;
    if (n && n->state == 'F') return true;
  }
  return false;
}

std::string Device::diagnostics(std::string_view args, uint64_t) {
  if (args.size() < 2) return Fail("1B", 'C');
  const std::string sub(args.substr(0, 2));
  std::string out = "1B" + sub;
  if (sub == "5A") {
    // Per slot: state letter, the pump's own status (2 digits), pump protocol (hex).
    for (int slot = 0; slot < kSlots; ++slot) {
      const Pump& p = pumps_[static_cast<size_t>(slot)];
      if (!p.configured) {
        out += "00000";
        continue;
      }
      const bool wireless = slotWireless(slot);
      const bool failing = slotFailing(slot);
      // Lower case marks a radio link, and F or f marks a failing pump.
      out += failing ? (wireless ? 'f' : 'F') : (wireless ? 'r' : 'R');
      // 00 idle, 01 nozzle lifted, 02 pumping, 03 sale finished, 04 blocked, 05 failing
      int status = 0;
      for (int number : p.nozzle) {
        const Nozzle* n = number ? nozzle(number) : nullptr;
        if (!n) continue;
        const int s = n->state == 'F'                      ? 5
                      : (n->state == 'A' || n->state == 'E') ? 2
                      : n->state == 'P'                      ? 1
                      : n->state == 'C'                      ? 3
                      : n->state == 'B'                      ? 4
                                                             : 0;
        // Failing, code 5, wins outright. Otherwise the highest code among the nozzles is kept, so
        // one lifted nozzle (1) and one finished sale (3) give 03.
        if (s == 5 || (status != 5 && s > status)) status = s;
      }
      out += Dec(status, 2) + Hex2(static_cast<unsigned>(p.protocol));
    }
  } else if (sub == "5E") {
    // Identification readers per slot: state letter, 2 reserved digits, the reader code.
    for (int slot = 0; slot < kSlots; ++slot) {
      const Pump& p = pumps_[static_cast<size_t>(slot)];
      if (p.configured && p.reader) {
        out += slotWireless(slot) ? 'r' : 'R';
        out += "00" + Fit(p.readerCode, 2, '0');
      } else {
        out += "00000";
      }
    }
  } else if (sub == "5B" || sub == "5C" || sub == "5D") {
    // Nozzle numbers at positions A-D of slots 0-15, 16-31 or 32-47.
    const int base = (sub[1] - 'B') * 16;
    for (int slot = base; slot < base + 16; ++slot) {
      for (int number : pumps_[static_cast<size_t>(slot)].nozzle) out += Dec(number, 2);
    }
  } else {
    return out + "1E";
  }
  return out;
}

std::string Device::wirelessDiagnostics(std::string_view, uint64_t) {
  // Per slot: 'r'/'f' for a radio link (responding/failing), then quality and signal (hex 0-F).
  std::string out = "25";
  for (int slot = 0; slot < kSlots; ++slot) {
    if (pumps_[static_cast<size_t>(slot)].configured && slotWireless(slot)) {
      out += slotFailing(slot) ? 'f' : 'r';
      out += 'C';
      // Quality is always 'C'. The signal falls with the address digit: slot%4 of 0 gives 'F' and
      // 3 gives 'C'.
      out += "0123456789ABCDEF"[15 - slot % 4];
    } else {
      out += "000";
    }
  }
  return out;
}

std::string Device::view(std::string_view, uint64_t nowMs) {
  // One entry per configured nozzle: number, amount (4 + 2 digits), identifier code.
  std::string out = "28";
  int entries = 0;
  for (const auto& [number, n] : nozzles_) {
    // At most 48 entries are listed, in nozzle-number order.
    if (++entries > 48) break;
    // A finished sale, state C, still shows its amount until the nozzle becomes free, because the
    // C-to-L step clears mlDone.
    const bool showsSale = n.state == 'A' || n.state == 'E' || n.state == 'C';
    out += Dec(number, 2);
    out += Dec(showsSale ? saleCents(n, nowMs) : 0, 6);
    out += n.card.empty() ? std::string(16, '0') : Fit(n.card, 16, '0');
  }
  return out;
}

std::string Device::cpiMap(std::string_view args, uint64_t) {
  // Echoes up to four argument characters, or fewer when the arguments are shorter.
  const std::string head = "29" + std::string(args.substr(0, 4));
  if (args == "0000") {
    // Per slot: the CPI pump number and the slot it stands for; 0099 for an unused entry.
    std::string out = head;
    int pumpNumber = 0;
    for (int slot = 0; slot < kSlots; ++slot) {
      if (pumps_[static_cast<size_t>(slot)].configured) {
        // CPI pump numbers count only configured slots, in slot order. If slots 0, 1 and 5 are
        // configured, they give 0100, 0201 and 0305, and every other slot gives 0099.
        out += Dec(++pumpNumber, 2) + Dec(slot, 2);
      } else {
        out += "0099";
      }
    }
    return out;
  }
  if (args == "0100") {
    // Per slot: which CPI nozzle (1-4) each position A-D answers as, 0 where there is none.
    std::string out = head;
    for (int slot = 0; slot < kSlots; ++slot) {
      const Pump& p = pumps_[static_cast<size_t>(slot)];
      for (size_t pos = 0; pos < 4; ++pos) {
        // A position holding a nozzle answers as CPI nozzle 1-4 by its place A-D, not by its
        // nozzle number.
        out += p.configured && p.nozzle[pos] ? static_cast<char>('1' + pos) : '0';
      }
    }
    return out;
  }
  return Ok("29");  // a mapping written from the diagnostics window is taken as it is
}

// The sub-code is a hex byte. The first kBits row that matches sets or clears its bit, so 0xCA
// sets bit 3 and 0xCB clears it.
std::string Device::deviceSwitch(std::string_view args, uint64_t) {
  if (args.size() < 2) return Fail("1C", 'C');
  const auto sub = ParseHexText(args.substr(0, 2));
  if (!sub) return Fail("1C", 'C');
  // Feature switches: sub-code that sets and that clears each bit.
  static constexpr struct {
    unsigned on, off, bit;
  } kBits[] = {{0xCD, 0xCC, 0},  {0xCA, 0xCB, 3},  {0xB9, 0xBA, 4},  {0xBC, 0xBD, 5},
               {0xB7, 0xB8, 6},  {0xB5, 0xB6, 7},  {0xB4, 0xB2, 8},  {0xAD, 0xAC, 9},
               {0xAA, 0xAB, 10}, {0xA7, 0xA6, 11}, {0xB1, 0xB0, 15}, {0xC9, 0xC8, 17}};
  for (const auto& b : kBits) {
    if (*sub == b.on) featureBits_ |= 1u << b.bit;
    if (*sub == b.off) featureBits_ &= ~(1u << b.bit);
    if (*sub == b.on || *sub == b.off) return Ok("1C");
  }
  switch (*sub) {
    // 'c' sets none of bits 12-14 in the nozzleData sub-code 10 answer.
    case 0xA0: identity.emulation = 'c'; break;
    case 0xA1: identity.emulation = 'D'; break;
    case 0xA2: identity.emulation = 'C'; break;
    case 0xA3: identity.emulation = 'P'; break;
    case 0xA8:  // wireless terminal pass-through off / on: nothing to show without the server
    case 0xA9:
    case 0xB3:
    case 0x5A:  // shut down, restart: the simulated device stays up
    case 0x5B:
      break;
    case 0xD0: identity.dhcp = false; break;
    case 0xD3: {  // move the read pointer: position (6 digits) and port (2)
      // Needs exactly 10 argument characters: the sub-code, a 6-digit position and a 2-character
      // port from the list. The position must be below kMemorySize and must be either writePos_ or
      // a stored record.
      const auto position = args.size() == 10 ? ParseDigits(args.substr(2, 6)) : std::nullopt;
      const std::string_view port = args.size() == 10 ? args.substr(8, 2) : std::string_view();
      static constexpr std::string_view kPorts[] = {"01", "02", "04", "05", "06", "0A"};
      if (!position || std::find(std::begin(kPorts), std::end(kPorts), port) == std::end(kPorts))
        return Fail("1C", 'C');
      const int p = static_cast<int>(*position);
      if (p >= kMemorySize || (p != writePos_ && memory_.count(p) == 0)) return Fail("1C", 'C');
      readPos_ = p;
      break;
    }
    case 0xE0:  // synchronise: only fuelings stored from now on will be read
      // Every unread record is skipped: nothing is deleted, but reading starts at the write
      // position.
      readPos_ = writePos_;
      break;
    default:
      return Fail("1C", 'E');
  }
  return Ok("1C");
}

std::string Device::configureSensor(std::string_view args, uint64_t) {
  // Channel (hex), letter, digit, reader code (2), mode (hex), time in seconds (2 digits).
  if (args.size() != 10) return Fail("1D", 'C');
  // The layout is a 2-hex-digit channel, letter, digit, 2-character reader code, hex mode and
  // 2-digit seconds. Range checks on the code, mode and seconds happen in setReader.
  const auto slot = slotFromText(args.substr(0, 2), args[2], args[3]);
  const auto mode = ParseHexText(args.substr(6, 2));
  const auto seconds = ParseDigits(args.substr(8, 2));
  if (!slot || !mode || !seconds || !setReader(*slot, args.substr(4, 2), static_cast<int>(*mode),
                                               static_cast<int>(*seconds)))
    return Fail("1D", 'C');
  return Ok("1D");
}

std::string Device::unconfigureSensor(std::string_view args, uint64_t) {
  if (args.size() != 4) return Fail("1E", 'C');
  const auto slot = slotFromText(args.substr(0, 2), args[2], args[3]);
  if (!slot) return Fail("1E", 'C');
  // Only the flag is cleared. Code, mode and time stay stored, and readConfiguration and the 5E
  // diagnostics stop showing them.
  pumps_[static_cast<size_t>(*slot)].reader = false;
  return Ok("1E");
}

std::string Device::unconfigureNozzle(std::string_view args, uint64_t) {
  // The nozzle number has three digits. Removing an unknown nozzle also succeeds.
  const auto number = args.size() == 3 ? ParseDigits(args) : std::nullopt;
  if (!number) return Fail("20", 'C');
  const Nozzle* n = nozzle(static_cast<int>(*number));
  if (n && (n->state == 'A' || n->state == 'E')) return Fail("20", '8');
  removeNozzle(static_cast<int>(*number));  // a nozzle that is not there is already unconfigured
  return Ok("20");
}

std::string Device::certificateBlock(std::string_view args, uint64_t) {
  // Offset (hex byte), then 16 bytes as 32 hexadecimal digits.
  const auto offset = args.size() == 34 ? ParseHexText(args.substr(0, 2)) : std::nullopt;
  if (!offset || *offset % 16 != 0 || !ParseHexText(args.substr(2, 8)) ||
      !ParseHexText(args.substr(10, 8)) || !ParseHexText(args.substr(18, 8)) ||
      !ParseHexText(args.substr(26, 8)))
    return Fail("22", 'C');
  // Offset 0 restarts the certificate, erasing the bytes and the block bits, so block 0 has to
  // come before the others.
  if (*offset == 0) {  // a new certificate starts
    certificateBlocks_ = 0;
    certificate_.fill(0);
  }
  for (size_t i = 0; i < 16; ++i) {
    certificate_[*offset + i] = static_cast<uint8_t>(HexDigitValue(args[2 + 2 * i]) * 16 +
                                                     HexDigitValue(args[3 + 2 * i]));
  }
  // Offset 0x30 sets bit 3. All 16 bits make certificateBlocks_ 0xFFFF, which
  // certificateAcceptable treats as complete.
  certificateBlocks_ |= static_cast<uint16_t>(1u << (*offset / 16));
  return Ok("22");
}

std::string Device::password(std::string_view args, uint64_t) {
  // Any non-empty argument counts as a password; its value is not kept.
  if (args.empty()) return Fail("35", 'C');
  passwordLoaded_ = true;
  return Ok("35");
}

std::string Device::certificateCommand(std::string_view args, uint64_t) {
  const std::string_view sub = args.substr(0, 2);
  if (sub == "5B") {  // log in
    const bool ok = certificateAcceptable();
    // The password counts for one login attempt only, whether that attempt succeeds or fails.
    passwordLoaded_ = false;
    if (!ok) return Fail("21", 'D');
    loggedIn_ = true;
    return Ok("21");
  }
  if (sub == "5D") {  // log off
    logout();
    return Ok("21");
  }
  if (sub == "5A" || sub == "5C") {  // lock to / unlock from the logged-in certificate
    if (!loggedIn_) return Fail("21", 'D');
    if (sub == "5C") {
      unlock();
    } else {
      locked_ = true;
      // Locking keeps a copy of the current certificate bytes. Later logins need a complete
      // certificate equal to that copy.
      lockCode_ = Fit(identity.certificateId, 8, '0');
      lockCertificate_ = certificate_;
    }
    return Ok("21");
  }
  return Fail("21", 'E');
}

std::string Device::settings23(std::string_view args, uint64_t) {
  const std::string_view sub = args.substr(0, 2);
  if (sub == "5A" || sub == "5B") {  // totaliser or multiplying factor: nozzle (3), value (10)
    // Exactly 15 characters: the sub-code, a 3-digit nozzle and a 10-digit value. 5A replaces the
    // volume totaliser; 5B keeps the 10 digits as text per nozzle number.
    const auto number = args.size() == 15 ? ParseDigits(args.substr(2, 3)) : std::nullopt;
    const auto value = args.size() == 15 ? ParseDigits(args.substr(5, 10)) : std::nullopt;
    if (!number || !value) return Fail("23", 'C');
    Nozzle* n = find(static_cast<int>(*number));
    if (!n) return Fail("23", '7');
    if (sub == "5A") n->volumeTotal = *value;
    else multiplyingFactor_[n->number] = std::string(args.substr(5, 10));
    return Ok("23");
  }
  if (sub == "5D" || sub == "5F") {  // tank gauge or MQTT server: "000", address, port
    if (args.size() != 17 || args.substr(2, 3) != "000") return Fail("23", 'C');
    // The address has 8 hex digits, most significant byte first, so "0A000001" is stored as 10, 0,
    // 0, 1. The port has 4 hex digits.
    const auto address = ParseHexText(args.substr(5, 8));
    const auto port = ParseHexText(args.substr(13, 4));
    if (!address || !port) return Fail("23", 'C');
    ServerSetting& s = sub == "5D" ? identity.remote : identity.mqtt;
    for (int i = 0; i < 4; ++i) s.address[static_cast<size_t>(i)] = static_cast<uint8_t>(*address >> (24 - 8 * i));
    s.port = *port;
    return Ok("23");
  }
  // Among others the commands relayed to the wireless server, which this device does not have.
  return Fail("23", 'E');
}

std::string Device::preset(std::string_view args, uint64_t) {
  // Nozzle (2), value (6 or 8 digits), kind (0 amount, 1 volume), payment level (0-2).
  if ((args.size() != 10 && args.size() != 12) || !ParseDigits(args)) return Fail("31", 'C');
  const char kind = args[args.size() - 2];
  const char level = args[args.size() - 1];
  // Every character is already a digit, so this refuses kinds 2-9 and levels 3-9. Like
  // presetTools, it validates but stores nothing.
  if (kind > '1' || level > '2') return Fail("31", 'C');
  const Nozzle* n = nozzle(static_cast<int>(*ParseDigits(args.substr(0, 2))));
  if (!n) return Fail("31", '7');
  if (n->state == 'A' || n->state == 'E') return Fail("31", '8');
  return Ok("31");
}

std::string Device::newPrice(std::string_view args, uint64_t) {
  // Nozzle (1-2 digits), payment level (1 digit), price (6 digits).
  if (args.size() < 8 || args.size() > 9 || !ParseDigits(args)) return Fail("32", 'C');
  // The nozzle takes one or two digits, so the level is always 7 characters from the end.
  // "121005899" is nozzle 12, level 1, price 5899; "30006099" is nozzle 3, level 0, price 6099.
  const int level = args[args.size() - 7] - '0';
  const int64_t price = *ParseDigits(args.substr(args.size() - 6));
  Nozzle* n = find(static_cast<int>(*ParseDigits(args.substr(0, args.size() - 7))));
  if (level > 2) return Fail("32", 'C');
  if (!n) return Fail("32", '7');
  n->price[static_cast<size_t>(level)] = price;
  return Ok("32");
}

std::string Device::servers(std::string_view args, uint64_t) {
  if (args.empty()) return Fail("33", 'C');
  const char sub = args[0];
  // A read answers '0' and the quoted text, or 'A' and empty quotes when nothing is set.
  if (sub == '2' || sub == '4') {  // read: '0' and the quoted name, or 'A' when none is set
    const std::string& text = sub == '2' ? identity.serverUrl : identity.cloudUrl;
    return std::string("33") + (text.empty() ? 'A' : '0') + '"' + text + '"';
  }
  if (sub == '1' || sub == '3') {  // write the name given between double quotes
    std::string_view text = args.substr(1);
    const size_t open = text.find('"');
    // Without an opening quote, close is also npos, so the command fails. Text after the closing
    // quote is ignored, and the name may hold at most 64 characters.
    const size_t close = open == std::string_view::npos ? open : text.find('"', open + 1);
    if (close == std::string_view::npos || close - open - 1 > 64) return Fail("33", 'C');
    (sub == '1' ? identity.serverUrl : identity.cloudUrl) = std::string(text.substr(open + 1, close - open - 1));
    return Ok("33");
  }
  return Fail("33", 'E');
}

}  // namespace zsim
