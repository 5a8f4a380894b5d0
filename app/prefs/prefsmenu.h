// Options > Preferences: fills the dialog from the settings, shows it and, after OK,
// applies every changed value at once in a fixed order; after Cancel only the actions
// the dialog took at once remain.
#pragma once

class Program;
class TMainForm;
struct PrefsPlace;

void PrefsMenuClick(Program& program, TMainForm& form, PrefsPlace& place);
