/*
 * Reads the barcode error-sound settings from Qorm.INI and announces an error with the sound, when
 * it is on, followed by the message.
 */
#include "LumoBusiness63/scanentry/ErrorSound.h"

#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/Value.h"
#include "LumoBusiness63/services/IniFiles.h"
#include "LumoBusiness63/services/Messages.h"
#include "LumoBusiness63/services/UiService.h"

namespace LumoBusiness63 {

ErrorSound ErrorSound::Read() {
    const std::string settings = Session().appPath + "Qorm.INI";
    ErrorSound sound;
    // Any non-zero PlaySound1 value turns the sound on.
    sound.on = NumericValueOfText(ReadIni("PlaySound1", "BarCode", settings)) != 0;
    sound.file = TrimBlanks(ReadIni("SoundFile1", "BarCode", settings));
    return sound;
}

void ErrorSound::Announce(const std::string& message) const {
    if (on) Ui().PlaySound(file);
    ShowMessage(message);
}

}  // namespace LumoBusiness63
