// The switch lists that "-?" prints, as the tests expect them: one copy for
// every test that reads a help text.
#pragma once

namespace tsl::test {

inline constexpr char kTslSwitchHelp[] =
    "valid switches:\n"
    "-? or -h  show this help information\n"
    "-c<filename>  use alternate config file\n"
    "-d[<section>:]<key>=<value>  define config setting\n"
    "-i<tab width>  specify tab width\n"
    "-m  force monochrome display\n"
    "-s  indent with spaces\n"
    "-t  indent with tabs\n"
    "-v  make tabs and trailing space visible\n";

inline constexpr char kTslwSwitchHelp[] =
    "valid switches:\n"
    "-? or -h  show this help information\n"
    "-c<filename>  use alternate config file\n"
    "-d[<section>:]<key>=<value>  define config setting\n"
    "-i<tab width>  specify tab width\n"
    "-m  open files in new window\n"
    "-s  indent with spaces\n"
    "-t  indent with tabs\n"
    "-u  open files in existing window\n"
    "-v  make tabs and trailing space visible\n";

}  // namespace tsl::test
