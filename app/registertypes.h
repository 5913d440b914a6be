#ifndef REGISTERTYPES_H
#define REGISTERTYPES_H

// Registers the native scene types "Flash" 1.0, "Arp" 1.0 and
// "Burnlight.Access" 1.0, and the accessibility interfaces of its
// ProgressValue and MaskedText. Called by the program and by the scene test runner, so that
// tests load the real types.
void registerTypes();

#endif // REGISTERTYPES_H
