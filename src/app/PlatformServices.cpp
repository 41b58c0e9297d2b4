/*
 * Builds the platform objects the windows run on. Each of the four swappable parts (ui, clock,
 * secret store, shell) is the caller's object when PlatformChoices names one; otherwise a real one
 * is made and owned here. mainWindowServices gathers them with the other platform members into one
 * MainWindowServices.
 */
#include "PlatformServices.h"

#include "DesktopShell.h"
#include "KeychainSecretStore.h"
#include "QtUi.h"
#include "SystemClock.h"

namespace vigilor {
namespace {

// The chosen part if there is one, else a real one made into `own`.
template <typename Part, typename Real, typename... Args>
Part& chosenOrReal(Part* chosen, std::unique_ptr<Part>& own, Args&&... args) {
  // A chosen part stays the caller's. `own` is left empty, so the chosen object must outlive this
  // one.
  if (chosen) {
    return *chosen;
  }
  own = std::make_unique<Real>(std::forward<Args>(args)...);
  return *own;
}

}  // namespace

// The own* pointers are declared before the references, so they exist when chosenOrReal fills
// them. secrets_ is bound before profileSecrets_ wraps it.
PlatformServices::PlatformServices(PlatformChoices choices, const QString& profile)
    : ui_(chosenOrReal<Ui, QtUi>(choices.ui, ownUi_, std::move(choices.dialogParent))),
      clock_(chosenOrReal<Clock, SystemClock>(choices.clock, ownClock_)),
      secrets_(chosenOrReal<SecretStore, KeychainSecretStore>(choices.secrets, ownSecrets_,
                                                              QStringLiteral("Vigilor"))),
      profileSecrets_(secrets_, profile),
      profile_(profile),
      shell_(chosenOrReal<Shell, DesktopShell>(choices.shell, ownShell_)),
      video_(std::move(choices.extraCameras)),
      sound_(std::move(choices.soundOutput)) {}

PlatformServices::~PlatformServices() = default;

// Values go in by position, so this list must follow MainWindowServices' own order.
MainWindowServices PlatformServices::mainWindowServices(const QString& executablePath) {
  return {ui_,  clock_,       profileSecrets_, video_, shell_, sound_, jpegWriter_,    mail_,
          ftp_, videoWriter_, streamCopy_,     http_,  disk_,  mqtt_,  executablePath, profile_};
}

}  // namespace vigilor
