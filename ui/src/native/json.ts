/** Any JSON value, as the native commands take and give them. */
export type Json = string | number | boolean | null | Json[] | { [member: string]: Json };

/** A byte sequence travels as a list of numbers 0 to 255. */
export type ByteList = number[];
