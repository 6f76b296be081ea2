/*
 * Runs an entry form over one record of a file: draws it from its definition, takes the operator's
 * input field by field, and adds, changes or deletes the record in one transaction. open() must
 * come before run(), which repeats pass() until end() is called. The edits live in the file's
 * record; copy_ keeps the record as it was last read for the form, to notice changes by other
 * stations, and scratch_ holds the edits aside while the file is read again.
 */
#include "ui/form.h"

#include <algorithm>
#include <utility>

#include "ui/record_action.h"

namespace inv {

// kOk is turned into kOtherError, so that a stop has an error's text even when the failing call
// left no code.
SaveStep SaveStep::Stop(int code) {
  return {kStop, ErrorText(code == kOk ? kOtherError : code), 0};
}

// scratch_ is made from copy_, as the parameter has been moved from by then; copy_ must therefore
// be declared before scratch_, and the pointer passed in must not be null.
UpdateForm::UpdateForm(ui::Console& console, FileBase& file, std::unique_ptr<RecordImage> copy,
                       int16_t& action, Text<30>& status, FormDef def)
    : console_(console),
      file_(file),
      copy_(std::move(copy)),
      scratch_(copy_->another()),
      action_(action),
      status_(status),
      def_(std::move(def)) {}

UpdateForm::~UpdateForm() = default;

void UpdateForm::open(bool take_copy_now) {
  window_.emplace(console_, def_.rows, def_.cols, def_.top, def_.left, def_.attr, def_.help_id);
  ui::Window& w = *window_;
  if (def_.frame) w.frame(*def_.frame);
  for (int r : def_.separators) w.separator(r);
  for (const FormBox& b : def_.boxes) {
    if (b.attr) {
      w.blank(b.r1, b.c1, b.r2, b.c2, b.attr);
      w.box(b.r1, b.c1, b.r2, b.c2, b.frame, b.attr);
    } else {
      w.box(b.r1, b.c1, b.r2, b.c2, b.frame);
    }
  }
  for (const FormText& t : def_.texts) {
    if (t.attr)
      w.text(t.row, t.col, t.text, t.attr);
    else
      w.text(t.row, t.col, t.text);
  }
  if (take_copy_now) take_copy();
  record_to_screen();
  // Maps the window's field numbers, which count from 1, to indexes in def_.fields; -1 marks a
  // field that is no entry, and slot 0 is unused.
  entry_of_.assign(def_.fields.size() + 1, -1);
  for (size_t i = 0; i < def_.fields.size(); ++i) {
    const FormField& f = def_.fields[i];
    switch (f.kind) {
      case FormField::kEmpty:
        w.empty(f.row, f.col);
        break;
      case FormField::kKeyWait:
        w.keywait(f.row, f.col);
        break;
      case FormField::kEntry: {
        uint8_t attr = f.attr ? f.attr : def_.input_attr;
        int n = w.entry(f.row, f.col, f.var, f.picture, f.help_id, attr);
        entry_of_[static_cast<size_t>(n)] = static_cast<int>(i);
        break;
      }
    }
  }
  show_shows();
  console_.hide_cursor();
  // An add has no record of its own yet; with 0 here key_taken() counts a record found under the
  // key as another one.
  saved_recno_ = action_ == kAdd ? 0 : file_.record_number();
  ended_ = false;
  written_ = false;
}

void UpdateForm::close() { window_.reset(); }

void UpdateForm::run() {
  while (pass()) {
  }
  close();
}

void UpdateForm::show_shows() {
  for (const FormShow& f : def_.shows) {
    if (f.attr)
      window_->show(f.row, f.col, f.var, f.picture, f.attr);
    else
      window_->show(f.row, f.col, f.var, f.picture);
  }
}

void UpdateForm::show_status() {
  if (def_.status_row == 0) return;
  window_->text(def_.status_row, def_.status_col, ui::Centre(status_.str(), 30));
}

// One round of the form: draw, accept input, then act on the key that ended it. Returns false once
// the form has ended.
bool UpdateForm::pass() {
  if (ended_) return false;
  ui::Window& w = *window_;
  start_pass();
  show_shows();
  show_status();
  w.clear_alerts();
  w.alert(ui::kCtrlEnter);
  w.alert(ui::kCtrlEsc);
  for (int k : def_.keys) w.alert(k);
  w.accept();
  const int field = w.field();
  const int key = w.key();
  // The form's own keys come first, so a form that lists Ctrl-Esc handles it in on_key() instead
  // of leaving.
  if (std::find(def_.keys.begin(), def_.keys.end(), key) != def_.keys.end()) {
    on_key(key);
    console_.hide_cursor();
    w.select(field);
    return true;
  }
  if (key == ui::kCtrlEsc) {
    on_abandon();
    end(false);
    return false;
  }
  // Set before the checks, so that a check's own message replaces it; the text appears when the
  // next pass calls show_status().
  switch (action_) {
    case kAdd:
      message(def_.added_text);
      break;
    case kChange:
      message(def_.changed_text);
      break;
    case kDelete:
      message(def_.delete_text);
      break;
    default:
      break;
  }
  int last = field;
  int run_key = key;
  if (key == ui::kCtrlEnter && def_.ctrl_enter_runs_later_checks) {
    if (!take_screen()) return true;
    // From field 3 with save_field 8 and delete_field 9, the loop below runs the checks of 3 to 7
    // and then saves at 8, whose kNewPass stops it before 9.
    last = std::max(def_.save_field, def_.delete_field);
  } else if (key == ui::kCtrlEnter) {
    // As Enter: the current field completes and its check runs.
    if (!store_field(field)) return true;
    // Moves on before the check runs, so that a check can still select another field.
    w.select(std::min(field + 1, w.field_count()));
    run_key = ui::kEnter;
  }
  for (int n = field; n <= last; ++n) {
    Check c = run_field(n, run_key);
    // Tested first, because run_field() returns kNewPass both for another pass and for a form that
    // has ended.
    if (ended_) return false;
    if (c == Check::kNewPass) return true;
  }
  return true;
}

Check UpdateForm::run_field(int field, int key) {
  if (field == 1) {
    if (key == ui::kEsc && def_.esc_on_first_field_leaves) {
      on_abandon();
      end(false);
      return Check::kNewPass;
    }
    if (action_ == kDelete && def_.delete_field) {
      select(def_.delete_field);
      return Check::kNext;
    }
    return def_.esc_on_first_field_leaves ? Check::kNext : check(1, key);
  }
  if (field == def_.save_field) {
    if (key == ui::kEsc) {  // backed into it: nothing to save from there
      select(def_.code_field);
      return Check::kNewPass;
    }
    save();
    return Check::kNewPass;
  }
  if (def_.delete_field && field == def_.delete_field) {
    // Confirming only moves on to the save field; the deletion itself is made by save() there.
    if (key == ui::kEnter || key == ui::kCtrlEnter) {
      select(def_.save_field);
      return Check::kNext;
    }
    if (key == ui::kEsc) {  // Esc at the confirmation leaves without deleting
      on_abandon();
      end(false);
      return Check::kNewPass;
    }
    beep();
    select(def_.delete_field);
    return Check::kNewPass;
  }
  return check(field, key);
}

Check UpdateForm::check(int, int) { return Check::kNext; }
void UpdateForm::on_key(int) {}
bool UpdateForm::save() { return write(true) == SaveResult::kWritten; }

void UpdateForm::message(std::string_view text) { status_ = text; }
void UpdateForm::select(int field) { window_->select(field); }
void UpdateForm::beep() { console_.beep(); }

bool UpdateForm::take_screen() {
  ui::Window& w = *window_;
  int refused = 0;
  for (int n = 1; n < static_cast<int>(entry_of_.size()); ++n) {
    int i = entry_of_[static_cast<size_t>(n)];
    if (i < 0) continue;
    const FormField& f = def_.fields[static_cast<size_t>(i)];
    // Goes on after a refusal, so that the other entries are still stored; with 2 and 5 refused,
    // the operator is put on 2.
    if (!f.picture.Store(w.screen_value(n), f.var) && refused == 0) refused = n;
  }
  screen_to_record();
  if (refused) {
    select(refused);
    beep();
    return false;
  }
  return true;
}

// Stores the screen value of field n (when it is an entry) into its
// variable, as completing it with Enter does. false when the picture
// refuses it: the field stays current and the form beeps.
bool UpdateForm::store_field(int n) {
  if (n < 1 || n >= static_cast<int>(entry_of_.size())) return true;
  const int i = entry_of_[static_cast<size_t>(n)];
  if (i < 0) return true;
  const FormField& f = def_.fields[static_cast<size_t>(i)];
  if (!f.picture.Store(window_->screen_value(n), f.var)) {
    select(n);
    beep();
    return false;
  }
  window_->display(n);
  screen_to_record();
  return true;
}

void UpdateForm::show_all() {
  record_to_screen();
  window_->display();
}

Check UpdateForm::code_check(int code_field, bool code_blank, KeyId key) {
  if (code_blank) {
    beep();
    select(code_field);
    return Check::kNewPass;
  }
  if (key_taken(key)) {
    take_screen();
    message(kCreatesDuplicateKey);
    select(code_field);
    beep();
    return Check::kNewPass;
  }
  take_screen();
  return Check::kNext;
}

bool UpdateForm::key_taken(KeyId key) {
  scratch_->take();
  // get() overwrites the record, hence the edits set aside. A change that finds itself is no
  // duplicate: with saved_recno_ 12, finding 12 gives false and 15 gives true.
  bool taken = file_.get(key) && file_.record_number() != saved_recno_;
  scratch_->give();
  return taken;
}

void UpdateForm::end(bool written) {
  ended_ = true;
  written_ = written;
}

// Works in this order: hold and read, begin the transaction, compare with the copy, write, commit.
// Each return before a successful commit goes through undo(), so none leaves the transaction open.
// With finish the form ends; without it the form stays open on the stored record.
UpdateForm::SaveResult UpdateForm::write(bool finish) {
  Database& db = file_.db();
  std::optional<Transaction> tx;
  // Rolled back, and the holds ended, before any window waits for the
  // operator, so that no other station waits for this one meanwhile.
  auto undo = [&] {
    tx.reset();
    file_.release();
    save_ended(false);
  };
  auto failed = [&](const std::string& text) {
    undo();
    // Esc here throws ProgramExit; only Enter comes back to select a field for another try.
    ui::StopWindow(console_, text);
    select(action_ == kDelete && def_.delete_field ? def_.delete_field : def_.code_field);
    return SaveResult::kFailed;
  };
  auto failed_code = [&](int code) { return failed(ErrorText(code == kOk ? kOtherError : code)); };
  auto refused = [&](const SaveStep& step) {
    if (step.kind == SaveStep::kStop) return failed(step.text);
    undo();
    message(step.text);
    select(step.field ? step.field : def_.code_field);
    beep();
    return SaveResult::kRefused;
  };
  auto changed_meanwhile = [&] {
    undo();
    // The buffer holds the record as stored now: it becomes the copy.
    message(kChangedByAnotherStation);
    select(def_.code_field);
    beep();
    // The edits in scratch_ are not given back: the stored record takes their place on the screen,
    // and the next save compares against it.
    take_copy();
    show_all();
    return SaveResult::kChanged;
  };

  // The holds, each waited for while this station has no transaction open.
  if (action_ == kChange) {
    scratch_->take();  // the operator's record: the copy with the edits
    file_.hold();
    const bool read = file_.get_number(saved_recno_);
    // Kept before give(), so that nothing done in between can alter the code reported.
    const int err = db.last_error();
    scratch_->give();
    // A record gone meanwhile is found again inside the transaction.
    if (!read && err != kRecordNotFound) return failed_code(err);
  }
  if (SaveStep pre = before_transaction(); pre.kind != SaveStep::kGo) return refused(pre);

  tx.emplace(db.transaction());
  if (!tx->active()) return failed_code(db.last_error());

  if (action_ == kChange) {
    // Read again inside the transaction: this read, not the one made with the hold, decides
    // whether the record still equals the copy.
    scratch_->take();
    if (!file_.get_number(saved_recno_)) {
      int err = db.last_error();
      if (err != kRecordNotFound) return failed_code(err);
      // Deleted by another station meanwhile: the change becomes an add.
      file_.release();
      action_ = kAdd;
      saved_recno_ = 0;
      scratch_->give();
    } else if (!same_as_copy()) {
      return changed_meanwhile();
    } else {
      scratch_->give();
    }
  }
  // A change turned into an add above comes here too; if its record is still missing, add_as()
  // writes it under the fixed number.
  if (action_ == kAdd && def_.fixed_recno) {
    scratch_->take();
    if (file_.get_number(def_.fixed_recno)) {
      action_ = kChange;  // another station created it meanwhile
      saved_recno_ = def_.fixed_recno;
      return changed_meanwhile();
    }
    scratch_->give();
  }

  if (action_ != kDelete) {
    if (!take_screen()) {
      undo();
      return SaveResult::kFailed;
    }
    before_write();
  }
  if (SaveStep ahead = before_record_write(); ahead.kind != SaveStep::kGo) return refused(ahead);
  bool ok = true;
  bool gone = false;
  switch (action_) {
    case kAdd:
      ok = def_.fixed_recno ? file_.add_as(def_.fixed_recno) : file_.add();
      break;
    case kChange:
      ok = file_.change();
      break;
    case kDelete:
      ok = file_.get_number(saved_recno_) && file_.remove();
      // Already deleted by another station: the aim is reached, so this counts as success, and
      // gone skips within_save().
      if (!ok && db.last_error() == kRecordNotFound) ok = gone = true;
      break;
    default:
      break;
  }
  // Where the form says so, a duplicate key is the operator's to correct: a message and the code
  // field, not the stop window.
  if (!ok && def_.duplicate_is_refused && db.last_error() == kDuplicateKey && action_ != kDelete)
    return refused(SaveStep::Refuse(std::string(kCreatesDuplicateKey)));
  if (!ok) return failed_code(db.last_error());
  if (!gone) {
    if (SaveStep in = within_save(); in.kind != SaveStep::kGo) return refused(in);
  }
  if (!tx->commit()) return failed_code(db.last_error());
  tx.reset();
  save_ended(true);

  if (action_ == kAdd) saved_recno_ = file_.record_number();
  if (finish) {
    take_copy();
    action_ = kDone;
    end(true);
  } else {
    // Stay open on the record as now stored, as a change.
    if (file_.get_number(saved_recno_)) take_copy();
    action_ = kChange;
  }
  return SaveResult::kWritten;
}

}  // namespace inv
