/*
 * Passes an open request to the shell and gives the Windows directory in a form ready for
 * appending a file name.
 */
#include "fileops/Launch.h"

#include "platform/win/gui/shell.h"
#include "platform/win/system_info.h"

int ExecuteFile(const std::string& FileName, const std::string& Params, const std::string& DefaultDir, int ShowCmd) {
  return win::ShellExecute("open", FileName, Params, DefaultDir, ShowCmd);
}

std::string WindowsDir() {
  std::string dir = win::GetWindowsDirectory();
  if (dir.empty() || dir.back() != '\\') dir += '\\';
  return dir;
}
