// The framed reports and the exit prompt of the console, installed as the message hooks when
// the console opens.
#pragma once

void ConMsgInstall();
