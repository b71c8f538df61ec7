// Stand-in spoolers for the printing tests: small shell scripts under the
// spooler's name that keep what they were given, refuse the job or take their
// time, so that printing is tested without a printer.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "support/file_test_support.h"

namespace jotbox::testing {

// Writes folder/name, an executable script that runs the body with /bin/sh.
inline void InstallStandInLp(const std::string& folder, const std::string& body, const std::string& name = "lp") {
  const std::string script = folder + "/" + name;
  WriteBytes(script, "#!/bin/sh\n" + body + "\n");
  if (::chmod(script.c_str(), 0755) != 0) throw std::runtime_error("cannot make " + script + " executable");
}

// A fresh folder, first on this process's PATH while the object lives, for
// the stand-in spoolers the printer under test starts. The current directory
// is left alone.
class StandInLpFolder {
 public:
  StandInLpFolder() {
    const char* path = std::getenv("PATH");
    old_path_ = path != nullptr ? path : "";
    ::setenv("PATH", (folder_.path() + ":" + old_path_).c_str(), 1);
  }
  ~StandInLpFolder() { ::setenv("PATH", old_path_.c_str(), 1); }
  StandInLpFolder(const StandInLpFolder&) = delete;
  StandInLpFolder& operator=(const StandInLpFolder&) = delete;

  void Install(const std::string& body, const std::string& name = "lp") const {
    InstallStandInLp(folder_.path(), body, name);
  }
  // A file in the folder, for a script to write and the test to read.
  std::string Here(const std::string& name) const { return folder_.path() + "/" + name; }
  std::string Read(const std::string& name) const { return ReadBytes(Here(name)); }
  const std::string& path() const { return folder_.path(); }

 private:
  TemporaryDirectory folder_{TemporaryDirectory::Use::kLeaveCurrent};
  std::string old_path_;
};

}  // namespace jotbox::testing
