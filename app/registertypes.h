#ifndef REGISTERTYPES_H
#define REGISTERTYPES_H

// Registers the native scene types "Flash" 1.0 and "Arp" 1.0. Called by the
// program and by the scene test runner, so that tests load the real types.
void registerTypes();

#endif // REGISTERTYPES_H
