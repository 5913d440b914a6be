#ifndef STANDINS_H
#define STANDINS_H
#endif
