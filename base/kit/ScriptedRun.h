#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

// A run of the programs without an operator: when $K7_UI_SCRIPT_DIR names a
// folder, the workstation and its companions answer their boxes and forms
// from script files there instead of waiting for a person, and note what
// they showed. Unset (as always outside the automated runs), nothing of this
// is used and every box is a real one.
//
// The folder holds scripts named "<n>-<program>.txt" (n a number). A
// starting program claims the lowest-numbered script of its name by renaming
// it, so that each start of the same program takes the next one; a program
// with none left runs with an empty script. Every program notes into
// "<program>.<pid>.record", one line per event, written at once.
//
// A script line is words separated by blanks:
//   ok | yes | no | cancel          answers the next box
//   form <name> <child>=<text>... <button>
//                                   fills the named children of the next form
//                                   (its object name <name>) and presses
//                                   <button>
//   wait <file>                     waits until <file> of the folder exists
//                                   before the next answer, or, as the
//                                   workstation's last line, before it ends
//                                   (at most two minutes)
//   quit <ms>                       the workstation ends <ms> after reaching
//                                   this line with no box or form open
// Lines that are empty or start with "#" are skipped.
namespace base::kit {

constexpr char kUiScriptVariable[] = "K7_UI_SCRIPT_DIR";
constexpr int kScriptWaitMs = 120000;

class ScriptedRun {
 public:
  // The run of `program` when the variable names a folder; nothing otherwise.
  static std::optional<ScriptedRun> FromEnvironment(const std::string& program);
  ScriptedRun(std::string dir, const std::string& program);
  ScriptedRun(ScriptedRun&& other) noexcept;
  ScriptedRun& operator=(ScriptedRun&&) = delete;
  ~ScriptedRun();

  // The next step's words without taking it; empty when the script is done.
  // A "wait" step is carried out here and passed over.
  std::vector<std::string> Peek();
  // Takes the step Peek showed.
  void Take();
  // Appends one line to the record (UTF-8; line breaks become "\n" text).
  void Record(const std::string& line);
  // The record's descriptor: a signal handler may write(2) to it.
  int RecordFd() const { return m_recordFd; }
  const std::string& Dir() const { return m_dir; }

 private:
  std::string m_dir;
  std::vector<std::vector<std::string>> m_steps;
  size_t m_next = 0;
  int m_recordFd = -1;
};

// The words of a script line; "" for none.
std::vector<std::string> ScriptWords(const std::string& line);

}  // namespace base::kit
