// The shared client framework is made of the area libraries linked whole;
// this unit only gives the library a source of its own.
extern "C" const char *VantryClientVersion()
{
    return "1.0.0";
}
