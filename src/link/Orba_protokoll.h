#pragma once

// The emulator link in one include: port contract, primitives, status
// texts, the transfer log and the four device dialogues.
#include "ComPort.h"
#include "DownloadImage.h"
#include "HalfSwitch.h"
#include "Link.h"
#include "Primitives.h"
#include "Status.h"
#include "TestConnection.h"
#include "TransferLog.h"
