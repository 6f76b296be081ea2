// The update form: adds, changes or deletes the one record in a file's
// buffer as RecordAction asks, and reports back through RecordAction (0
// when it wrote). Every form of the program (customers, items, salespeople,
// tax codes, the company setup, invoices, receipts, returns) is a FormDef,
// the screen as data, plus a subclass of UpdateForm with its own field
// checks.
//
// A pass runs the form's start_pass() (look-ups for display-only fields),
// shows those fields and StatusMessage, accepts, and runs the checks of
// the field just completed; Ctrl-Enter takes the whole screen into the
// record and runs the checks of the current and every later field up to
// the save (or, for a form that says so, only the current field's check,
// as Enter would). A check either lets the run go on (kNext, or kStay with
// the cursor put back on a field) or ends it (kNewPass).
//
// Reaching the save field writes the record. For a change the record is
// held first, before any write transaction begins (a wait for another
// station's hold never keeps the database's write lock), together with the
// holds the form takes in before_transaction(). Then, inside one write
// transaction: a change is read again by record number and compared whole
// with the copy the form showed, so that another station's change is
// reported instead of overwritten; the form's before_record_write() reads
// counters and runs duplicate tests (or refuses); the record is added,
// written back or deleted; and the form's within_save() writes the other
// records of the save (a counter, a receipt, an invoice's paid amount) or
// refuses it. A refusal or any failed write rolls the whole save back.
//
// The form keeps its state in the object between passes: a test can run a
// pass with the keys fed so far, let another station act, and go on.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/record_manager.h"
#include "ui/console.h"
#include "ui/window.h"

namespace inv {

struct FormText {
  int row;
  int col;
  std::string text;
  uint8_t attr = 0;  // 0: the window's colour
};

// A box drawn on the form, its inside coloured `attr` when not 0.
struct FormBox {
  int r1, c1, r2, c2;
  ui::Frame frame = ui::Frame::kSingle;
  uint8_t attr = 0;
};

struct FormField {
  enum Kind { kEmpty, kEntry, kKeyWait };
  Kind kind = kEmpty;
  int row = 1, col = 1;
  ui::Var var = TextSlice(nullptr, 0);
  ui::Picture picture;
  std::string help_id;
  uint8_t attr = 0;  // 0: the form's input colour

  static FormField Empty(int row, int col) {
    return {kEmpty, row, col, TextSlice(nullptr, 0), {}, "", 0};
  }
  static FormField KeyWait(int row, int col) {
    return {kKeyWait, row, col, TextSlice(nullptr, 0), {}, "", 0};
  }
  static FormField Entry(int row, int col, ui::Var var, ui::Picture picture, std::string help_id,
                         uint8_t attr = 0) {
    return {kEntry, row, col, var, std::move(picture), std::move(help_id), attr};
  }
};

// A display-only field: a value shown with a picture, drawn when the form
// opens and again at the start of every pass (after start_pass()).
struct FormShow {
  int row;
  int col;
  ui::Var var;
  ui::Picture picture;
  uint8_t attr = 0;  // 0: the window's colour
};

struct FormDef {
  // The window: size, top-left corner on the screen (0 centres), colour.
  int rows = 0, cols = 0, top = 0, left = 0;
  uint8_t attr = 0x07;
  std::string help_id;
  std::optional<ui::Frame> frame = ui::Frame::kSingle;  // none when the form draws its own
  std::vector<int> separators;
  std::vector<FormBox> boxes;
  std::vector<FormText> texts;
  uint8_t input_attr = 0;  // colour of the entry fields (0: the window's)
  // The status line: StatusMessage centred in 30 columns; row 0 for none.
  int status_row = 0, status_col = 0;

  // Fields in screen order; field 1 is the empty field before the first
  // input.
  std::vector<FormField> fields;
  int save_field = 0;    // reaching it saves
  int delete_field = 0;  // the delete confirmation; 0 when the form has none
  int code_field = 2;    // where the cursor goes when the record changed meanwhile
  // Keys alerted beyond Ctrl-Enter and Ctrl-Esc (F2, F3); on_key() acts.
  std::vector<int> keys;
  // For a file of one record (the company setup): the record number it
  // must have. An add then writes exactly that record or nothing.
  int64_t fixed_recno = 0;

  // Display-only fields, refreshed on every pass.
  std::vector<FormShow> shows;
  // The status texts set after each wait by RecordAction ("Invoice will be
  // Added" for the invoice form).
  std::string added_text = "Record will be Added";
  std::string changed_text = "Record will be Changed";
  std::string delete_text = "Press Enter to Delete";
  // true: Ctrl-Enter takes the screen and runs the checks of the current
  // and every later field up to the save. false: Ctrl-Enter completes the
  // current field and runs its check only, as Enter does (the receipt
  // continuation window).
  bool ctrl_enter_runs_later_checks = true;
  // true: Esc backing into field 1 leaves the form. false: only Ctrl-Esc
  // leaves; field 1 then completes like any other field (its check runs
  // and the cursor goes on to field 2), as in the receipt continuation
  // window.
  bool esc_on_first_field_leaves = true;
  // true: an add or change that the file refuses because another station
  // took the key value meanwhile (error 40) is refused with "CREATES
  // DUPLICATE KEY" on the message line and the cursor on the code field,
  // instead of the stop window (the invoice number).
  bool duplicate_is_refused = false;
};

// What a step of the save tells it (before_transaction(), within_save()).
struct SaveStep {
  enum Kind {
    kGo,      // the save goes on
    kStop,    // rolled back; the stop window shows `text`
    kRefuse,  // rolled back; `text` on the message line, a beep, the cursor on `field`
  };
  Kind kind = kGo;
  std::string text;
  int field = 0;  // kRefuse: 0 puts the cursor on the code field

  static SaveStep Go() { return {}; }
  // The stop window with the text of error `code` (90 for 0).
  static SaveStep Stop(int code);
  static SaveStep StopText(std::string text) { return {kStop, std::move(text), 0}; }
  static SaveStep Refuse(std::string message, int field = 0) {
    return {kRefuse, std::move(message), field};
  }
};

// What a field's check tells the run.
enum class Check {
  kNext,     // go on with the next field
  kStay,     // the cursor is back on a field; a Ctrl-Enter run goes on
  kNewPass,  // the run ends: the form shows its message and waits
};

// Type-erased copies of one record buffer: the form's saved copy and
// scratch copies.
class RecordImage {
 public:
  virtual ~RecordImage() = default;
  virtual void take() = 0;        // buffer -> image
  virtual void give() = 0;        // image -> buffer
  virtual bool same() const = 0;  // buffer == image, every field
  virtual std::unique_ptr<RecordImage> another() const = 0;
};

template <class R>
class TypedImage : public RecordImage {
 public:
  explicit TypedImage(R& buffer) : buffer_(buffer), image_(buffer) {}
  void take() override { image_ = buffer_; }
  void give() override { buffer_ = image_; }
  bool same() const override { return buffer_ == image_; }
  std::unique_ptr<RecordImage> another() const override {
    return std::make_unique<TypedImage<R>>(buffer_);
  }

 private:
  R& buffer_;
  R image_;
};

class UpdateForm {
 public:
  template <class R>
  UpdateForm(ui::Console& console, RecordFile<R>& file, int16_t& action, Text<30>& status,
             FormDef def)
      : UpdateForm(console, static_cast<FileBase&>(file),
                   std::make_unique<TypedImage<R>>(file.rec()), action, status, std::move(def)) {}
  virtual ~UpdateForm();
  UpdateForm(const UpdateForm&) = delete;
  UpdateForm& operator=(const UpdateForm&) = delete;

  // Opens the window and shows every field. With take_copy the record in
  // the buffer becomes the saved copy (a form that took its copy earlier
  // passes false). The saved record number is 0 for an add, else the
  // file's record number.
  void open(bool take_copy = true);
  // Runs passes until the form ends. Throws ProgramExit when the keys run
  // out (the form's state stays; run() again goes on).
  void run();
  // One pass; false once the form has ended.
  bool pass();
  // Closes the window (also done by the destructor).
  void close();

  bool ended() const { return ended_; }
  // True when the form wrote its record (RecordAction is then 0).
  bool written() const { return written_; }

  ui::Window& window() { return *window_; }
  ui::Console& console() { return console_; }
  FileBase& file() { return file_; }
  int16_t& action() { return action_; }
  int64_t saved_recno() const { return saved_recno_; }

  // How a save ended.
  enum class SaveResult { kWritten, kChanged, kFailed, kRefused };
  // The save, in this order:
  // 1. For a change, the record is held and read by number, outside any
  //    transaction (a held record is waited for up to the timing value;
  //    still held: the stop window "RECORD IS ALREADY HELD", kFailed).
  //    Then before_transaction() (the holds of other records).
  // 2. In one write transaction: a change reads the record again by
  //    number; gone (35) turns it into an add; different in any field from
  //    the saved copy gives "CHANGED BY ANOTHER STATION" and shows the
  //    other station's version (kChanged). Then before_write(),
  //    before_record_write(), add, write back or delete, within_save(),
  //    commit.
  // A failed write (the record's own, one of within_save()'s, or the
  // commit) shows the stop window with its error (kFailed); a hook
  // (before_transaction(), before_record_write(), within_save()) stopping
  // shows the stop window with its text (kFailed), refusing shows its
  // message with a beep and puts the cursor on its field (kRefused). In
  // every one of these the save is rolled back, the holds are released
  // (save_ended(false) is called for the form's others), RecordAction is
  // unchanged (but a change whose record was gone stays an add) and the
  // form stays open. With `finish` the form ends after
  // writing; without, it stays open on the record as now stored, as a
  // change (the company setup saved from its header and footer form).
  SaveResult write(bool finish);

 protected:
  UpdateForm(ui::Console& console, FileBase& file, std::unique_ptr<RecordImage> copy,
             int16_t& action, Text<30>& status, FormDef def);

  // The form's own checks of field n, completed with `key` (Enter, or
  // Ctrl-Enter during a run). The first field, the save field and the
  // delete confirmation are the engine's.
  virtual Check check(int field, int key);
  // An alerted key of FormDef::keys (F2, F3): the printouts.
  virtual void on_key(int key);
  // Reaching the save field. Returns true when the form has ended.
  virtual bool save();
  // Form-local variables (a zip as typed, a rate shown with decimals) to
  // the record after the screen was taken, and back before it is shown.
  virtual void screen_to_record() {}
  virtual void record_to_screen() {}
  // Derived fields of the record, just before it is written.
  virtual void before_write() {}
  // The start of every pass, before the display-only fields and the status
  // are shown: look-ups for those fields (a customer's name).
  virtual void start_pass() {}
  // The save, before its write transaction begins (after the form's own
  // record is held for a change): hold the other records the save will
  // write. Go, or stop / refuse the save before anything is written.
  virtual SaveStep before_transaction() { return SaveStep::Go(); }
  // The save, inside its write transaction, just before the record's own
  // add, change or delete (after before_write()): the tests that must see
  // the data as the save will leave it (a number another station took
  // meanwhile: Refuse("CREATES DUPLICATE KEY", the number's field)), and
  // the counters read. Go, or stop / refuse the save.
  virtual SaveStep before_record_write() { return SaveStep::Go(); }
  // The save, inside its write transaction, after the record's own add,
  // change or delete (RecordAction tells which; the record's number is
  // file().record_number()): write the other records of the save. Any
  // failed write here fails the save even when Go is returned.
  // A delete that finds its record gone already (another station deleted
  // it) writes nothing more: within_save() is not called.
  virtual SaveStep within_save() { return SaveStep::Go(); }
  // The save is over, outside the transaction: written (committed) or
  // not (rolled back). Release the holds of other records here.
  virtual void save_ended(bool /*written*/) {}
  // The form ends without writing (Esc on field 1, Ctrl-Esc).
  virtual void on_abandon() {}

  // Services for the checks.
  void message(std::string_view text);  // StatusMessage
  void select(int field);
  void beep();
  // Copies every screen field into the record. false when a field holds a
  // value its picture refuses: that field is selected and the form beeps.
  bool take_screen();
  // Shows every field from the record.
  void show_all();
  // True when a record other than this form's own holds the key value now
  // in the buffer (the duplicate test; letter case ignored by the key).
  // The buffer is left as it was.
  bool key_taken(KeyId key);
  // The check of a unique code field: a blank code beeps and keeps the
  // cursor on the code; a code another record holds gives "CREATES
  // DUPLICATE KEY" with a beep. Either starts a new pass. Otherwise the
  // screen is taken into the form's own record and the run goes on.
  Check code_check(int code_field, bool code_blank, KeyId key);
  // The saved copy.
  void take_copy() { copy_->take(); }
  void restore_copy() { copy_->give(); }
  bool same_as_copy() const { return copy_->same(); }
  void set_saved_recno(int64_t n) { saved_recno_ = n; }
  void end(bool written);
  const FormDef& def() const { return def_; }

 private:
  Check run_field(int field, int key);
  void show_status();
  void show_shows();
  bool store_field(int field);

  ui::Console& console_;
  FileBase& file_;
  std::unique_ptr<RecordImage> copy_;
  std::unique_ptr<RecordImage> scratch_;
  int16_t& action_;
  Text<30>& status_;
  FormDef def_;
  std::optional<ui::Window> window_;
  std::vector<int> entry_of_;  // field number -> index in def_.fields
  int64_t saved_recno_ = 0;
  bool ended_ = false;
  bool written_ = false;
};

// The status texts of the form protocol (the defaults of FormDef).
inline constexpr std::string_view kRecordWillBeAdded = "Record will be Added";
inline constexpr std::string_view kRecordWillBeChanged = "Record will be Changed";
inline constexpr std::string_view kPressEnterToDelete = "Press Enter to Delete";
inline constexpr std::string_view kCreatesDuplicateKey = "CREATES DUPLICATE KEY";
inline constexpr std::string_view kChangedByAnotherStation = "CHANGED BY ANOTHER STATION";

}  // namespace inv
