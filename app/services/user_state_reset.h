#pragma once

// Every process-wide holder of the signed-in agent's data forgets it: the dial panel's number and
// handed-over name, a transfer in progress, the CRM hand-offs, the call history held in memory and
// the permission list.
// Called once, by the sign-out routine; the stored preferences and the open views are its own steps.
void forgetSignedInUserState();
